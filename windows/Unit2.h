// The account window: statistics captions, the memo and the agent feed.
#pragma once

#include "Memo.h"
#include "Settings.h"
#include "TIdHTTP.h"
#include "ui_Unit2.h"

#include <QWidget>

class WindowHost;

class TForm2 final : public QWidget, private Ui::TForm2 {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm2)

public:
    TForm2(WindowHost& host, const Settings& settings, web::TIdHTTP& feedClient,
           QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Button1Click();
    void Button2Click();
    void Button4Click();
    void Button3Click();

    WindowHost& host_;
    const Settings& settings_;
    web::TIdHTTP& feedClient_; // the login window's IdHTTP2, borrowed
};
