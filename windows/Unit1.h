// The login window, the program's main window.
#pragma once

#include "Settings.h"
#include "TIdHTTP.h"
#include "TcpClient.h"
#include "ui_Unit1.h"

#include <QMainWindow>

class WindowHost;

class TForm1 final : public QMainWindow, private Ui::TForm1 {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm1)

public:
    TForm1(WindowHost& host, const Settings& settings, QWidget* parent = nullptr);

    // The account window's feed command sends its request through this instance.
    web::TIdHTTP& feedClient() { return IdHTTP2; }

    web::TTcpClient TcpClient1;
    web::TIdHTTP IdHTTP1; // no command uses it
    web::TIdHTTP IdHTTP2;

    // Shown only when the digest page is configured; opens the add-ons window.
    QAction* N7 = nullptr;

private:
    void StaticText2Click();
    void N4Click();
    void N6Click();
    void N2Click();
    void BitBtn1Click();
    void Button1Click();
    void N7Click();

    WindowHost& host_;
    const Settings& settings_;
};
