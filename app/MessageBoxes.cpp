// The real boxes, on QMessageBox.
#include "MessageBoxes.h"

#include <QMessageBox>

namespace {

void showBox(QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

void QtMessageBoxes::simple(const QString& title, const QString& text) {
    showBox(QMessageBox::NoIcon, title, text);
}

void QtMessageBoxes::error(const QString& title, const QString& text) {
    showBox(QMessageBox::Critical, title, text);
}

void QtMessageBoxes::startupFailure(const QString& text) {
    showBox(QMessageBox::Critical, QStringLiteral("Application Error"), text);
}
