#!/usr/bin/python3
"""Draws the agent's pictures: the two 1515 x 160 banners (login and account version) and the
32 x 32, 16-colour program icon. Needs Debian's python3-pil and fonts-liberation.
Run from this folder: ./draw-pictures.py"""
from PIL import Image, ImageDraw, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/liberation/"
WIDTH, HEIGHT = 1515, 160


def font(name, size):
    return ImageFont.truetype(FONT_DIR + name, size)


def envelope(draw, x, y, w, h, body, line, width=3):
    draw.rectangle([x, y, x + w, y + h], fill=body, outline=line, width=width)
    draw.line([x, y, x + w // 2, y + h * 3 // 5, x + w, y], fill=line, width=width)


def banner(with_words):
    image = Image.new("RGB", (WIDTH, HEIGHT))
    draw = ImageDraw.Draw(image)
    # A soft vertical gradient of light blue.
    for row in range(HEIGHT):
        t = row / (HEIGHT - 1)
        colour = (int(206 - 24 * t), int(228 - 18 * t), int(250 - 6 * t))
        draw.line([(0, row), (WIDTH, row)], fill=colour)
    # Faint waves across the whole width.
    for x0 in range(0, WIDTH, 60):
        draw.arc([x0, 118, x0 + 120, 190], 200, 340, fill=(170, 200, 240), width=2)
    # The logo: a round badge with an envelope and the name beside it.
    draw.ellipse([18, 22, 134, 138], fill=(30, 90, 180), outline=(255, 255, 255), width=4)
    envelope(draw, 42, 54, 68, 46, (255, 255, 255), (30, 90, 180))
    draw.text((70, 112), "K", font=font("LiberationSans-Bold.ttf", 20), fill=(255, 210, 60),
              anchor="mm")
    draw.text((150, 38), "Kvilon", font=font("LiberationSans-Bold.ttf", 52), fill=(20, 60, 140))
    draw.text((153, 98), "агент почтового сервиса", font=font("LiberationSans-Italic.ttf", 18),
              fill=(40, 80, 150))
    if with_words:
        words = font("LiberationSans-Bold.ttf", 15)
        draw.text((405, 42), "Логин", font=words, fill=(10, 30, 90), anchor="lm")
        draw.text((395, 88), "Пароль", font=words, fill=(10, 30, 90), anchor="lm")
    return image


def icon():
    """The 32 x 32 program icon in 16 colours; the larger rendering is the same picture scaled
    without smoothing, for menus that want more pixels."""
    image = Image.new("RGB", (32, 32), (192, 192, 192))
    draw = ImageDraw.Draw(image)
    draw.ellipse([0, 0, 31, 31], fill=(0, 0, 128), outline=(255, 255, 255))
    envelope(draw, 6, 10, 19, 12, (255, 255, 255), (0, 0, 128), width=1)
    draw.rectangle([21, 19, 27, 25], fill=(255, 255, 0), outline=(128, 0, 0))
    return image.quantize(colors=16)


if __name__ == "__main__":
    banner(True).save("banners/login.jpg", quality=92)
    banner(False).save("banners/account.jpg", quality=92)
    small = icon()
    small.save("icons/kvilon-agent.png")
    small.resize((128, 128), Image.NEAREST).save("icons/kvilon-agent-128.png")
