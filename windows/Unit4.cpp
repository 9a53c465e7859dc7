// The settings window: update choice, interval and start-up check box. Its values are used
// nowhere; its only effects are on the interval field and closing itself.
#include "Unit4.h"

#include "ButtonKeys.h"
#include "FormFrame.h"
#include "WindowHost.h"
#include "WindowLook.h"

TForm4::TForm4(WindowHost& host, QWidget* parent) : QWidget(parent), host_(host) {
    setupUi(this);
    applyWindowFonts(this);
    letEnterClickButtons(this);
    // The check box sits on the button-highlight colour, not on the window's cream.
    CheckBox1->setBackgroundRole(QPalette::Light);
    setUpSizeableWindow(this, QPoint(806, 398), QSize(196, 231),
                        ClientColour::fixed(QColor(255, 251, 240)));

    // A radio button is a Tab stop only while it is selected, so that at first, with neither
    // selected, Tab passes the group by. Qt would stop at the first of an unselected group.
    for (QRadioButton* button : {RadioButton1, RadioButton2}) {
        button->setFocusPolicy(Qt::ClickFocus);
        connect(button, &QRadioButton::toggled, button, [button](bool selected) {
            button->setFocusPolicy(selected ? Qt::StrongFocus : Qt::ClickFocus);
        });
    }

    // toggled, not clicked: a radio button reports every change of selection (mouse, arrow
    // keys, space bar), and the check box every change of its mark.
    host_.connectCommand(RadioButton1, &QRadioButton::toggled, this, &TForm4::RadioButton1Click);
    host_.connectCommand(RadioButton2, &QRadioButton::toggled, this, &TForm4::RadioButton2Click);
    host_.connectCommand(CheckBox1, &QCheckBox::toggled, this, &TForm4::CheckBox1Click);
    host_.connectCommand(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
}

// Selecting "Вкл" enables the interval field again, so it can never stay disabled for good.
void TForm4::RadioButton1Click() {
    if (RadioButton1->isChecked())
        Edit1->setEnabled(true);
}

// toggled also reports "Выкл" being cleared by "Вкл"; only becoming selected disables the field.
void TForm4::RadioButton2Click() {
    if (RadioButton2->isChecked())
        Edit1->setEnabled(false);
}

void TForm4::CheckBox1Click() {
    Edit1->setEnabled(false);
}

void TForm4::Button1Click() {
    host_.closeForm(this);
}
