// The author window: who made the program and how to reach him. Its texts never change; the
// e-mail lines only look like links and do nothing.
#include "Unit3.h"

#include "ButtonKeys.h"
#include "FormFrame.h"
#include "WindowHost.h"
#include "WindowLook.h"

TForm3::TForm3(WindowHost& host, QWidget* parent) : QWidget(parent), host_(host) {
    setupUi(this);
    applyWindowFonts(this);
    letEnterClickButtons(this);
    setUpSizeableWindow(this, QPoint(232, 459), QSize(705, 440),
                        ClientColour::system(QPalette::Button));

    host_.connectCommand(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
}

void TForm3::Button1Click() {
    host_.closeForm(this);
    host_.showForm(FormId::Login);
}
