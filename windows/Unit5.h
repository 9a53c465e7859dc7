// The add-ons window: the MD5 digest of a text from the outside digest page.
#pragma once

#include "Settings.h"
#include "TIdHTTP.h"
#include "ui_Unit5.h"

#include <QWidget>

class WindowHost;

class TForm5 final : public QWidget, private Ui::TForm5 {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm5)

public:
    explicit TForm5(WindowHost& host, const Settings& settings, QWidget* parent = nullptr);

    web::TIdHTTP IdHTTP1; // posts to the digest page; nothing else uses it

private:
    void Button1Click();

    WindowHost& host_;
    const Settings& settings_;
};
