// The add-ons window: posts the typed text to the digest page and shows the digest cut out of
// the reply.
#include "Unit5.h"

#include "BusyCursor.h"
#include "ButtonKeys.h"
#include "CommandError.h"
#include "Cp1251.h"
#include "DigestText.h"
#include "FormFrame.h"
#include "OffThreadWait.h"
#include "WindowHost.h"
#include "WindowLook.h"

TForm5::TForm5(WindowHost& host, const Settings& settings, QWidget* parent)
    : QWidget(parent), host_(host), settings_(settings) {
    setupUi(this);
    applyWindowFonts(this);
    letEnterClickButtons(this);
    setUpSizeableWindow(this, QPoint(597, 240), QSize(663, 640),
                        ClientColour::system(QPalette::Button));

    host_.connectCommand(Button1, &QPushButton::clicked, this, &TForm5::Button1Click);
}

void TForm5::Button1Click() {
    if (settings_.digestPageAddress.isEmpty())
        throw ECommandError(QStringLiteral("Адрес страницы MD5-дайджеста не задан: укажите его "
                                           "в переменной окружения KVILON_DIGEST_URL"));

    const std::vector<std::string> lines{
        "md5-calculate-hash-plaintext=" + text::cp1251::encode(Edit1->text()),
        "md5-calculate-hash=Calculate md5 hash",
    };
    std::string reply;
    {
        const BusyCursor busy;
        // The call owns its address and lines: a wait given up leaves it running on its own.
        reply = runOffThread([this, address = text::cp1251::encode(settings_.digestPageAddress),
                              lines] { return IdHTTP1.Post(address, lines); });
    }
    Edit2->setText(text::cp1251::decode(text::digestText(reply)));
    // A 32-character digest is wider than the field: show its beginning, not its end.
    Edit2->setCursorPosition(0);
}
