#include "app/Dialogs.h"

#include "app/ProgramIdentity.h"
#include "common/QtText.h"

#include <QMessageBox>

namespace {

void Show(QWidget* parent, QMessageBox::Icon icon, const std::string& text) {
    QMessageBox box(icon, ProgramCaption(), ToQString(text), QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace

void QtDialogs::Message(const std::string& text) {
    Show(m_parent, QMessageBox::NoIcon, text);
}
void QtDialogs::Warning(const std::string& text) {
    Show(m_parent, QMessageBox::Warning, text);
}
void QtDialogs::Error(const std::string& text) {
    Show(m_parent, QMessageBox::Critical, text);
}
