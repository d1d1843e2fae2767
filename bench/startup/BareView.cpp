// The yardstick for the program's start-up: one plain engine view in a window of the main
// window's size, nothing loaded. The Chromium flags come from the environment, as the script
// sets them to the program's.
#include <QApplication>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWebEngineProfile profile;  // off the record, as the program's
    QWebEngineView view;
    view.setPage(new QWebEnginePage(&profile, &view));
    view.resize(697, 527);
    view.show();
    const int code = app.exec();
    delete view.page();
    return code;
}
