/*
 * Shows three kinds of modal message box through one helper, differing only in the icon; a call
 * returns once the user has closed the box, and reports nothing back.
 */
#include "app/Dialogs.h"

#include "app/ProgramIdentity.h"
#include "common/QtText.h"

#include <QMessageBox>

namespace {

void Show(QWidget* parent, QMessageBox::Icon icon, const cp1251::Text& text) {
    QMessageBox box(icon, ProgramCaption(), ToQString(text), QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace

void QtDialogs::Message(const cp1251::Text& text) {
    Show(m_parent, QMessageBox::NoIcon, text);
}
void QtDialogs::Warning(const cp1251::Text& text) {
    Show(m_parent, QMessageBox::Warning, text);
}
void QtDialogs::Error(const cp1251::Text& text) {
    Show(m_parent, QMessageBox::Critical, text);
}
