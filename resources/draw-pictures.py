#!/usr/bin/python3
"""Draws the agent's pictures: the two 1515 x 160 banners (login and account version), the
32 x 32, 16-colour program icon (the window icon on an unscaled screen), and the icon drawn
smoothly at 16 to 256 pixels and as SVG for menus, software centres and scaled screens.
Needs Debian's python3-pil and fonts-liberation. Run from this folder: ./draw-pictures.py"""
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
    """The 32 x 32 program icon in 16 colours."""
    image = Image.new("RGB", (32, 32), (192, 192, 192))
    draw = ImageDraw.Draw(image)
    draw.ellipse([0, 0, 31, 31], fill=(0, 0, 128), outline=(255, 255, 255))
    envelope(draw, 6, 10, 19, 12, (255, 255, 255), (0, 0, 128), width=1)
    draw.rectangle([21, 19, 27, 25], fill=(255, 255, 0), outline=(128, 0, 0))
    return image.quantize(colors=16)


# The smooth icon, in units of a 32-unit square: a navy badge with a white rim, a white envelope
# and a yellow stamp. The same shapes make the PNGs and the SVG.
NAVY, WHITE, YELLOW, MAROON = "#00308a", "#ffffff", "#ffd23c", "#80201a"
BADGE = (1, 1, 31, 31)
ENVELOPE = (6.5, 10, 25.5, 22)
STAMP = (20.5, 18.5, 27.5, 25.5)
RIM, LINE = 1.2, 1.2


def smooth_icon(size):
    scale = size * 8 / 32  # drawn 8 times larger, then reduced with a good filter
    big = Image.new("RGBA", (size * 8, size * 8), (0, 0, 0, 0))
    draw = ImageDraw.Draw(big)

    def box(rect):
        return [round(v * scale) for v in rect]

    draw.ellipse(box(BADGE), fill=WHITE)
    inset = (BADGE[0] + RIM, BADGE[1] + RIM, BADGE[2] - RIM, BADGE[3] - RIM)
    draw.ellipse(box(inset), fill=NAVY)
    x0, y0, x1, y1 = ENVELOPE
    width = max(1, round(LINE * scale))
    draw.rectangle(box(ENVELOPE), fill=WHITE, outline=NAVY, width=width)
    flap = [(x0, y0), ((x0 + x1) / 2, y0 + (y1 - y0) * 0.6), (x1, y0)]
    draw.line([(round(x * scale), round(y * scale)) for x, y in flap], fill=NAVY, width=width,
              joint="curve")
    draw.rectangle(box(STAMP), fill=YELLOW, outline=MAROON, width=width)
    return big.resize((size, size), Image.LANCZOS)


def svg_icon():
    x0, y0, x1, y1 = ENVELOPE
    sx0, sy0, sx1, sy1 = STAMP
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 32 32">
  <circle cx="16" cy="16" r="{15 - RIM / 2}" fill="{NAVY}" stroke="{WHITE}" stroke-width="{RIM}"/>
  <rect x="{x0}" y="{y0}" width="{x1 - x0}" height="{y1 - y0}" fill="{WHITE}" stroke="{NAVY}"
        stroke-width="{LINE}"/>
  <polyline points="{x0},{y0} {(x0 + x1) / 2},{y0 + (y1 - y0) * 0.6:.1f} {x1},{y0}" fill="none"
            stroke="{NAVY}" stroke-width="{LINE}" stroke-linejoin="round"/>
  <rect x="{sx0}" y="{sy0}" width="{sx1 - sx0}" height="{sy1 - sy0}" fill="{YELLOW}"
        stroke="{MAROON}" stroke-width="{LINE}"/>
</svg>
"""


ICON_SIZES = (16, 32, 48, 64, 128, 256)

if __name__ == "__main__":
    banner(True).save("banners/login.jpg", quality=92)
    banner(False).save("banners/account.jpg", quality=92)
    small = icon()
    small.save("icons/kvilon-agent.png")
    for size in ICON_SIZES:
        smooth_icon(size).save(f"icons/kvilon-agent-{size}.png", optimize=True)
    with open("icons/kvilon-agent.svg", "w", encoding="utf-8") as svg:
        svg.write(svg_icon())
