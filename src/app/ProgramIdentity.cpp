#include "app/ProgramIdentity.h"

#include <QApplication>

QIcon ProgramIcon() {
    // Drawn by Qt's SVG icon engine (libqt6svg6) at each size the desktop asks for.
    return QIcon(QStringLiteral(":/icons/example.varsel.VarselLite.svg"));
}

QString WindowCaption(const std::string& profile) {
    if (profile.empty())
        return ProgramCaption();
    return ProgramCaption() + QStringLiteral(" [") + QString::fromStdString(profile) +
           QStringLiteral("]");
}

void SetUpProgramIdentity(QApplication& app) {
    SetUpProgramIdentity(app, ProgramIcon());
}

void SetUpProgramIdentity(QApplication& app, const QIcon& icon) {
    app.setApplicationName(QLatin1String(kWindowClass));
    app.setDesktopFileName(QStringLiteral("example.varsel.VarselLite"));  // its menu entry
    if (!icon.isNull())
        app.setWindowIcon(icon);
}
