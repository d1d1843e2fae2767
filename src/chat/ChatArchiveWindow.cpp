/*
 * Builds the search window over the keeper's archive and runs its searches. Changed inputs lead to
 * SearchNow, directly or through the typing timer; it empties the list and has LoadMore fetch the
 * first page, and scrolling to the bottom fetches the next. The rows in the tree and the lines in
 * m_shown are filled together in the same order: m_shown gives the id where the next page starts
 * and the lines to export, while the rows carry the sender's name for opening the information
 * page.
 */
#include "chat/ChatArchiveWindow.h"

#include "chat/ChatArchiveKeeper.h"
#include "common/Cp1251.h"
#include "common/DurableFile.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QTreeWidget>

namespace {

// The search waits this long after the last key typed.
constexpr int kTypingPauseMs = 150;

// The colour comes from the chat page as text, so an empty or unknown name falls back to black.
QColor ChatColour(const std::string& name) {
    const QString n = QString::fromStdString(name);
    if (!n.isEmpty() && QColor::isValidColor(n))
        return QColor(n);
    return QColor(Qt::black);
}

QString Utf8(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A checkbox that says with its caption what it switches.
QCheckBox* Check(const QString& caption, const char* name, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setAccessibleName(caption);
    return box;
}

// The field has no label beside it, and the placeholder vanishes once text is typed; the
// accessible name still tells what it is for.
QLineEdit* Field(const QString& label, const char* name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    return field;
}

}  // namespace

ChatArchiveWindow::ChatArchiveWindow(ChatArchiveKeeper& keeper, Actions actions, QWidget* parent)
    : QWidget(parent, Qt::Window), m_keeper(keeper), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("ChatArchiveWindow"));
    setWindowTitle(QStringLiteral("Журнал чата"));
    setAccessibleName(windowTitle());
    resize(720, 480);

    m_words = Field(QStringLiteral("Слова"), "archiveWords", this);
    m_sender = Field(QStringLiteral("Отправитель"), "archiveSender", this);
    m_fromOn = Check(QStringLiteral("С"), "archiveFromOn", this);
    m_from = new QDateEdit(QDate::currentDate(), this);
    m_from->setObjectName(QStringLiteral("archiveFrom"));
    m_from->setAccessibleName(QStringLiteral("С даты"));
    m_toOn = Check(QStringLiteral("По"), "archiveToOn", this);
    m_to = new QDateEdit(QDate::currentDate(), this);
    m_to->setObjectName(QStringLiteral("archiveTo"));
    m_to->setAccessibleName(QStringLiteral("По дату"));
    for (QDateEdit* date : {m_from, m_to}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    m_onlyMine = Check(QStringLiteral("Только личные"), "archivePrivateOnly", this);
    m_export = new QPushButton(QStringLiteral("Экспорт…"), this);
    m_export->setObjectName(QStringLiteral("archiveExport"));
    m_export->setAccessibleName(m_export->text());

    m_results = new QTreeWidget(this);
    m_results->setObjectName(QStringLiteral("archiveResults"));
    m_results->setAccessibleName(QStringLiteral("Найденные строки"));
    m_results->setHeaderLabels({QStringLiteral("Время"), QStringLiteral("Комната"),
                                QStringLiteral("Отправитель"), QStringLiteral("Текст")});
    m_results->setRootIsDecorated(false);
    m_results->setUniformRowHeights(true);  // a long list stays quick to scroll
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    m_results->header()->setStretchLastSection(true);
    m_results->setColumnWidth(0, 120);
    m_results->setColumnWidth(1, 110);
    m_results->setColumnWidth(2, 120);
    // Lets eventFilter see the list's key presses before the list handles them.
    m_results->installEventFilter(this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("archiveStatus"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_words, 0, 0, 1, 3);
    grid->addWidget(m_sender, 0, 3, 1, 2);
    grid->addWidget(m_fromOn, 1, 0);
    grid->addWidget(m_from, 1, 1);
    grid->addWidget(m_toOn, 1, 2);
    grid->addWidget(m_to, 1, 3);
    grid->addWidget(m_onlyMine, 1, 4);
    grid->addWidget(m_results, 2, 0, 1, 5);
    grid->addWidget(m_status, 3, 0, 1, 4);
    grid->addWidget(m_export, 3, 4);
    grid->activate();  // the controls have their sizes before the window first shows

    m_typing = new QTimer(this);
    m_typing->setSingleShot(true);
    m_typing->setInterval(kTypingPauseMs);
    connect(m_typing, &QTimer::timeout, this, &ChatArchiveWindow::SearchNow);
    // Starting a running timer restarts it, so a search runs only after the last change has been
    // followed by the full pause.
    for (QLineEdit* field : {m_words, m_sender})
        connect(field, &QLineEdit::textChanged, m_typing, qOverload<>(&QTimer::start));
    // A click is a finished choice, so it searches at once without the pause.
    for (QCheckBox* box : {m_fromOn, m_toOn, m_onlyMine})
        connect(box, &QCheckBox::toggled, this, &ChatArchiveWindow::SearchNow);
    for (QDateEdit* date : {m_from, m_to})
        connect(date, &QDateEdit::dateChanged, this, [this] {
            // With both boxes off the dates do not enter the query, and a new search would only
            // reset the list.
            if (m_fromOn->isChecked() || m_toOn->isChecked())
                m_typing->start();
        });
    connect(m_results->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Reaching the bottom asks for another page; LoadMore itself returns early once everything
        // is shown.
        if (value >= m_results->verticalScrollBar()->maximum())
            LoadMore();
    });
    connect(m_results, &QTreeWidget::itemDoubleClicked, this,
            &ChatArchiveWindow::OpenSenderOfCurrent);
    connect(m_export, &QPushButton::clicked, this, &ChatArchiveWindow::ExportShownLines);
    auto* find = new QShortcut(QKeySequence::Find, this);
    // Works from whichever control of the window has the focus.
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        m_words->setFocus(Qt::ShortcutFocusReason);
        m_words->selectAll();
    });
    // New lines show at once while the newest are shown.
    connect(&m_keeper, &ChatArchiveKeeper::LinesStored, this, [this] {
        // A new search empties the list, so someone who has scrolled down to read older lines is
        // left alone. Going through the timer merges stores that follow each other quickly into
        // one search.
        if (isVisible() && m_results->verticalScrollBar()->value() == 0)
            m_typing->start();
    });
}

// The search runs before the window shows, so it appears with its results. Only the minimized bit
// is cleared, which keeps a maximized window maximized.
void ChatArchiveWindow::OpenChatArchive() {
    SearchNow();
    show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

// Reads the controls afresh on each call and leaves beforeId at 0, which LoadMore then sets. The
// dates are whole local days with both ends included: the same day in both fields covers 00:00:00
// to 23:59:59.
ArchiveQuery ChatArchiveWindow::Query() const {
    ArchiveQuery q;
    q.words = m_words->text().toStdString();
    q.sender = m_sender->text().toStdString();
    if (m_fromOn->isChecked())
        q.from = QDateTime(m_from->date(), QTime(0, 0)).toSecsSinceEpoch();
    if (m_toOn->isChecked())
        q.to = QDateTime(m_to->date(), QTime(23, 59, 59)).toSecsSinceEpoch();
    q.onlyMine = m_onlyMine->isChecked();
    q.limit = kPageLines;
    return q;
}

void ChatArchiveWindow::SearchNow() {
    // A pending typing pause would otherwise repeat this same search a moment later.
    m_typing->stop();
    m_results->clear();
    m_shown.clear();
    m_complete = false;
    if (!m_keeper.Archive()) {
        // Marks the list as finished, so scrolling does not try to load.
        m_complete = true;
        m_status->setText(QStringLiteral("Журнал чата выключен или не открылся"));
        return;
    }
    LoadMore();
}

// Fetches the page after the last line shown. Continuing from that line's id instead of a row
// offset means that lines stored meanwhile do not shift the next page. A page shorter than
// kPageLines ends the search: 450 matches come as 200, 200 and 50, and the status reads 200+,
// 400+, then 450. With exactly 400 matches, a third, empty page is what ends it.
void ChatArchiveWindow::LoadMore() {
    ChatArchive* archive = m_keeper.Archive();
    if (m_complete || !archive)
        return;
    ArchiveQuery q = Query();
    q.beforeId = m_shown.empty() ? 0 : m_shown.back().id;
    const std::vector<ArchivedLine> lines = archive->Search(m_keeper.ArchiveOwner(), q);
    m_complete = lines.size() < std::size_t(kPageLines);
    AddLines(lines);
    m_status->setText(QStringLiteral("Строк: %1%2")
                          .arg(m_shown.size())
                          .arg(m_complete ? QString() : QStringLiteral("+")));
}

// Appends to both the tree and m_shown, which must stay in step. The rows are gathered first and
// added in one call, after which the tree owns them.
void ChatArchiveWindow::AddLines(const std::vector<ArchivedLine>& lines) {
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(lines.size()));
    for (const ArchivedLine& l : lines) {
        auto* item = new QTreeWidgetItem(
            {QDateTime::fromSecsSinceEpoch(l.at).toString(QStringLiteral("dd.MM.yyyy HH:mm")),
             Utf8(l.room), Utf8(l.sender), Utf8(l.text)});
        // Colour and bold apply to the text column only; the other columns keep the list's normal
        // look.
        item->setForeground(3, ChatColour(l.colour));
        if (l.isPrivate) {
            QFont bold = item->font(3);
            bold.setBold(true);
            item->setFont(3, bold);
        }
        // OpenSenderOfCurrent reads the name from here, so the column and role must match there.
        item->setData(2, Qt::UserRole, Utf8(l.sender));
        items.append(item);
        m_shown.push_back(l);
    }
    m_results->addTopLevelItems(items);
    // Gives Enter a row to act on right after a search. A later page finds a current row already
    // and leaves the selection where it is.
    if (!m_results->currentItem() && m_results->topLevelItemCount() > 0)
        m_results->setCurrentItem(m_results->topLevelItem(0));
}

int ChatArchiveWindow::ShownLines() const {
    return m_results->topLevelItemCount();
}

// Enter does the same as a double click on a row. Returning true stops the key there, so the list
// does not handle it as well; other keys pass through.
bool ChatArchiveWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_results && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            OpenSenderOfCurrent();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Does nothing without a current row or a handler. The row keeps the name in UTF-8, while the
// handler expects Windows-1251, so it is converted back.
void ChatArchiveWindow::OpenSenderOfCurrent() {
    const QTreeWidgetItem* item = m_results->currentItem();
    if (!item || !m_actions.openInformation)
        return;
    m_actions.openInformation(
        cp1251::FromUtf8(item->data(2, Qt::UserRole).toString().toStdString()));
}

// Writes the lines loaded so far, in list order: with 450 matches and one page loaded, 200 lines
// go out. An empty file name, also given when no handler is set, leaves the status as it was.
void ChatArchiveWindow::ExportShownLines() {
    const QString file = m_actions.askExportFile ? m_actions.askExportFile() : QString();
    if (file.isEmpty())
        return;
    std::string error;
    const bool ok =
        durable::ReplaceFile(file.toStdString(), ArchiveExportPage(m_shown), 0600, &error);
    // The failure text passes both values in one arg call, so a "%2" inside the file name is not
    // taken for a placeholder. In the success text the file name goes in last, which has the same
    // effect.
    m_status->setText(
        ok ? QStringLiteral("Экспортировано строк: %1 в %2").arg(m_shown.size()).arg(file)
           : QStringLiteral("Не экспортировано в %1: %2").arg(file, QString::fromStdString(error)));
}
