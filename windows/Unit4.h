// The settings window: update choice, interval and start-up check box.
#pragma once

#include "ui_Unit4.h"

#include <QWidget>

class WindowHost;

class TForm4 final : public QWidget, private Ui::TForm4 {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm4)

public:
    explicit TForm4(WindowHost& host, QWidget* parent = nullptr);

private:
    void RadioButton1Click();
    void RadioButton2Click();
    void CheckBox1Click();
    void Button1Click();

    WindowHost& host_;
};
