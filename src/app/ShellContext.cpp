/*
 * Passes configuration stores and error lines on to the context's services, turning a failed store
 * into a log line and a false result.
 */
#include "app/ShellContext.h"

#include "app/ConfigStore.h"
#include "app/Dialogs.h"
#include "app/ErrorLog.h"
#include "common/QtText.h"

#include <QClipboard>
#include <QGuiApplication>

bool ShellContext::StoreConfig(OnFailure onFailure) {
    try {
        config.StoreConfig(programDir);
        return true;
    } catch (const std::exception& e) {
        // Logged before the box opens, so the record exists while the box waits for an answer;
        // LogOnly ends here.
        errorLog.LogError(e.what());
        if (onFailure == OnFailure::ShowError)
            dialogs.Error(cp1251::Text::FromBytes(e.what()));
        return false;
    }
}

void ShellContext::LogError(const std::string& message) {
    errorLog.LogError(message);
}

void CopyPrivateTag(const std::string& nick) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(ToQString("private [" + nick + "] "));
}
