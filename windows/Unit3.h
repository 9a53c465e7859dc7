// The author window: who made the program and how to reach him.
#pragma once

#include "ui_Unit3.h"

#include <QWidget>

class WindowHost;

class TForm3 final : public QWidget, private Ui::TForm3 {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm3)

public:
    explicit TForm3(WindowHost& host, QWidget* parent = nullptr);

private:
    void Button1Click();

    WindowHost& host_;
};
