#include "browser/WebEngineBrowser.h"

#include "browser/LegacyMarkup.h"
#include "browser/WebEngineFrameQueueJs.h"
#include "common/Cp1251.h"
#include "common/QtText.h"
#include "common/Text.h"
#include "net/ProxySetting.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <utility>

namespace {

constexpr auto kWorld = QWebEngineScript::ApplicationWorld;
constexpr const char* kScriptName = "varsel-frame-queue";
constexpr const char* kCreatedScriptName = "varsel-document-created";
constexpr const char* kFrameReportScriptName = "varsel-frame-report";

// A JavaScript string literal of `s` (valid JSON too); no size limit.
QString JsString(const QString& s) {
    QString out;
    out.reserve(s.size() + s.size() / 8 + 2);
    out += QLatin1Char('"');
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        switch (u) {
            case u'"':
                out += QLatin1String("\\\"");
                break;
            case u'\\':
                out += QLatin1String("\\\\");
                break;
            case u'\n':
                out += QLatin1String("\\n");
                break;
            case u'\r':
                out += QLatin1String("\\r");
                break;
            case u'\t':
                out += QLatin1String("\\t");
                break;
            default:
                if (u < 0x20 || u == 0x2028 || u == 0x2029 || u == u'<')
                    out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
                else
                    out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString JsUrl(const cp1251::Text& url) {
    return JsString(QString::fromLatin1(EncodeEngineUrl(url)));
}

// The local link of our no-answer and failure pages.
QByteArray RetryLink() {
    return QByteArray(Browser::kLocalLinkPrefix) + "retry";
}

// Why a top-level load failed, in words for the player.
cp1251::Text FailureReason(const QWebEngineLoadingInfo& info) {
    const int code = info.errorCode();
    switch (info.errorDomain()) {
        case QWebEngineLoadingInfo::HttpStatusCodeDomain:
            return "сервер ответил ошибкой "_gt + cp1251::Text::FromBytes(std::to_string(code)) +
                   " без страницы"_gt;
        case QWebEngineLoadingInfo::CertificateErrorDomain:
            return "сертификат сервера не прошёл проверку"_gt;
        case QWebEngineLoadingInfo::DnsErrorDomain:
            return "адрес сервера не найден"_gt;
        default:
            break;
    }
    // The engine's network error numbers.
    switch (code) {
        case -102:
            return "сервер отказал в соединении"_gt;
        case -105:
        case -137:
            return "адрес сервера не найден"_gt;
        case -118:
            return "время ожидания соединения истекло"_gt;
        case -100:
        case -101:
            return "соединение прервано"_gt;
        case -324:
            return "сервер закрыл соединение, ничего не ответив"_gt;
        case -106:
            return "нет подключения к сети"_gt;
        case -109:
            return "сервер недоступен"_gt;
        case -312:
            return "браузер не открывает адреса на этом порту"_gt;
        default:
            break;
    }
    if (code <= -200 && code > -300)
        return "сертификат сервера не прошёл проверку"_gt;
    return cp1251::Text::FromBytes("ошибка связи ("_w + std::to_string(code) + ")");
}

// How long after a discard the engine has freed the page's objects in this process.
constexpr int kTrimAfterDiscardMs = 2000;

// The allocator keeps what the program frees for its next requests; after a discard that is a
// page's worth of memory no request needs soon, so it goes back to the system.
void ReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void AppendFlag(QByteArray& flags, const QByteArray& flag) {
    // A flag already given (with or without a value) is left as it is.
    const QByteArray name = flag.left(flag.indexOf('=') < 0 ? flag.size() : flag.indexOf('='));
    for (const QByteArray& f : flags.split(' '))
        if (f == name || f.startsWith(name + '='))
            return;
    if (!flags.isEmpty())
        flags += ' ';
    flags += flag;
}

// A graphics device the desktop's OpenGL can draw on. Without one, OpenGL is drawn by the
// processor (a virtual machine, a remote or virtual display).
bool HasGraphicsDevice() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().starts_with("renderD") ||
            entry.path().filename().string().starts_with("card"))
            return true;
    return std::filesystem::exists("/dev/nvidiactl", ec);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void PrepareEngineEnvironment() {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").trimmed();
    AppendFlag(flags, "--disable-background-networking");
    AppendFlag(flags, "--disable-component-update");
    // All browsers show one game site: let its pages share one renderer process.
    AppendFlag(flags, "--process-per-site");
    // The game's pages keep their timers (chat refresh) while the window sits in the tray, and
    // the hidden browsers load at full speed.
    AppendFlag(flags, "--disable-background-timer-throttling");
    AppendFlag(flags, "--disable-renderer-backgrounding");
    if (geteuid() == 0)
        AppendFlag(flags, "--no-sandbox");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    // With OpenGL drawn by the processor, Qt Quick's own software drawing of the pages costs
    // less: no OpenGL context, window-sized buffers and compiled shaders per window. A backend
    // the user chose stays.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && !HasGraphicsDevice())
        qputenv("QT_QUICK_BACKEND", "software");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void UseEngineProxy(const ProxySetting& proxy) {
    if (proxy.kind == ProxySetting::Kind::None)
        return;
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(proxy.kind == ProxySetting::Kind::Http ? QNetworkProxy::HttpProxy
                                                             : QNetworkProxy::Socks5Proxy,
                      QString::fromStdString(proxy.host), static_cast<quint16>(proxy.port)));
}

QWebEngineProfile* MakeBrowserProfile(const QString& storageDir, QObject* parent) {
    QWebEngineProfile* profile = nullptr;
    if (storageDir.isEmpty()) {
        profile = new QWebEngineProfile(parent);  // off the record
    } else {
        QDir().mkpath(storageDir);
        profile = new QWebEngineProfile(QStringLiteral("varsel"), parent);
        profile->setPersistentStoragePath(storageDir);
        profile->setCachePath(storageDir + QStringLiteral("/cache"));
    }
    profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    profile->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
    return profile;
}

QByteArray EncodeEngineUrl(const cp1251::Text& url) {
    const std::string escaped =
        text::PercentEscape(url.bytes(), [](unsigned char b) { return b > 0x20 && b < 0x7F; });
    return QByteArray(escaped.data(), qsizetype(escaped.size()));
}

cp1251::Text DecodeEngineUrl(const QByteArray& encoded) {
    std::string out;
    out.reserve(std::size_t(encoded.size()));
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%' && i + 2 < encoded.size()) {
            const int hi = text::HexDigitValue(encoded[i + 1]);
            const int lo = text::HexDigitValue(encoded[i + 2]);
            const int b = hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
            // Only what EncodeEngineUrl escapes comes back; "%26" and the like stay escaped.
            if (b >= 0 && (b <= 0x20 || b >= 0x7F)) {
                out += char(b);
                i += 2;
                continue;
            }
        }
        out += encoded[i];
    }
    return cp1251::Text::FromBytes(std::move(out));
}

// ---------------------------------------------------------------------------------------------

// Reports main-frame navigations before they start; the program's local links never load. Also
// reports the creation of each new top document: the script injected into it logs
// `createdMarker`, a random text no page can know; and the frame queue's reports of posts, which
// start with `reportMarker`, as random.
class WebEngineBrowser::EnginePage : public QWebEnginePage {
public:
    EnginePage(QWebEngineProfile* profile, std::function<void(const QUrl&)> beforeNavigate,
               std::function<void(const QUrl&)> localLink, std::function<void()> documentCreated)
        : QWebEnginePage(profile),
          m_beforeNavigate(std::move(beforeNavigate)),
          m_localLink(std::move(localLink)),
          m_documentCreated(std::move(documentCreated)),
          m_createdMarker(
              QStringLiteral("varsel-document-created:%1")
                  .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))),
          m_reportMarker(
              QStringLiteral("varsel-request-done:%1:")
                  .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))),
          m_frameMarker(
              QStringLiteral("varsel-frame-document:%1:")
                  .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))) {}

    [[nodiscard]] const QString& CreatedMarker() const { return m_createdMarker; }
    [[nodiscard]] const QString& ReportMarker() const { return m_reportMarker; }
    void OnReport(std::function<void(const QString&)> report) { m_report = std::move(report); }
    [[nodiscard]] const QString& FrameMarker() const { return m_frameMarker; }
    void OnFrameDocument(std::function<void(const QString&)> report) {
        m_frameDocument = std::move(report);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (url.toEncoded().startsWith(Browser::kLocalLinkPrefix)) {
            m_localLink(url);
            return false;
        }
        if (isMainFrame)
            m_beforeNavigate(url);
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& m, int l,
                                  const QString& s) override {
        if (m == m_createdMarker) {
            m_documentCreated();
            return;
        }
        if (m.startsWith(m_reportMarker)) {
            if (m_report)
                m_report(m.mid(m_reportMarker.size()));
            return;
        }
        if (m.startsWith(m_frameMarker)) {
            if (m_frameDocument)
                m_frameDocument(m.mid(m_frameMarker.size()));
            return;
        }
        if (qEnvironmentVariableIsSet("VARSEL_JS_DEBUG"))
            qWarning("js: %s (%s:%d)", qPrintable(m), qPrintable(s), l);
    }

private:
    std::function<void(const QUrl&)> m_beforeNavigate;
    std::function<void(const QUrl&)> m_localLink;
    std::function<void()> m_documentCreated;
    std::function<void(const QString&)> m_report;
    std::function<void(const QString&)> m_frameDocument;
    QString m_createdMarker;
    QString m_reportMarker;
    QString m_frameMarker;
};

// Frame documents are fetched past the cache: the request says "no-cache", which makes the
// engine neither answer from its cache nor take a stored copy without asking the server.
class WebEngineBrowser::Interceptor : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeSubFrame)
            return;
        info.setHttpHeader("Cache-Control", "no-cache");
        info.setHttpHeader("Pragma", "no-cache");
    }
};

WebEngineBrowser::WebEngineBrowser(QWebEngineProfile* profile, QObject* parent)
    : Browser(parent),
      m_profile(profile),
      m_interceptor(std::make_unique<Interceptor>()),
      m_answerTimer(new QTimer(this)),
      m_idleTimer(new QTimer(this)) {
    m_page = new EnginePage(
        profile,
        [this](const QUrl& url) {
            m_written = false;  // a real navigation replaces a written document
            if (m_ownPageComing && url.scheme() == QLatin1String("data")) {
                m_ownPageComing = false;  // ours, not the page's
                m_ownPageShown = true;
                return;
            }
            m_ownPageShown = false;
            m_loadingUrl = url;
            BeginReplacement();  // a redirect too: the next server gets the whole time
            emit BeforeNavigate(DecodeEngineUrl(url.toEncoded()));
        },
        [this](const QUrl& url) {
            // Our page's own link, honoured only while that page is shown.
            if (url.toEncoded() == RetryLink()) {
                if (m_ownPageShown)
                    QMetaObject::invokeMethod(this, &WebEngineBrowser::Retry, Qt::QueuedConnection);
                return;
            }
            // Reported after the engine's call returns: the handler may navigate at once.
            QMetaObject::invokeMethod(
                this, [this, u = DecodeEngineUrl(url.toEncoded())] { emit LocalLinkClicked(u); },
                Qt::QueuedConnection);
        },
        [this] { OnDocumentCreated(); });
    m_page->setUrlRequestInterceptor(m_interceptor.get());
    m_page->OnReport([this](const QString& idAndEnd) { OnFrameReport(idAndEnd); });
    m_page->OnFrameDocument([this](const QString& json) { OnFrameDocument(json); });

    // Into every top document as it is created: the frame queue, then the creation report.
    const auto inject = [this](const char* name, const QString& source) {
        QWebEngineScript script;
        script.setName(QString::fromLatin1(name));
        script.setSourceCode(source);
        script.setWorldId(kWorld);
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setRunsOnSubFrames(false);
        m_page->scripts().insert(script);
    };
    inject(kScriptName, QString::fromUtf8(kFrameQueueJs));
    inject(kCreatedScriptName,
           QStringLiteral("console.debug(%1);").arg(JsString(m_page->CreatedMarker())));

    m_answerTimer->setSingleShot(true);
    connect(m_answerTimer, &QTimer::timeout, this, &WebEngineBrowser::OnNoAnswer);
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, &WebEngineBrowser::ReleaseIdlePage);

    m_view = new QWebEngineView();
    m_view->setPage(m_page);

    connect(m_page, &QWebEnginePage::loadingChanged, this, &WebEngineBrowser::OnLoadingChanged);
    // A navigation within the document (a fragment) changes the address without a load.
    connect(m_page, &QWebEnginePage::urlChanged, this, [this] {
        if (m_replacing && !m_page->isLoading())
            EndReplacement();
    });
    connect(m_page, &QWebEnginePage::newWindowRequested, this, &WebEngineBrowser::OnNewWindow);
    connect(m_page, &QWebEnginePage::linkHovered, this,
            [this](const QString& url) { emit StatusTextChanged(TextFromQString(url)); });
}

WebEngineBrowser::~WebEngineBrowser() {
    for (const auto& w : m_ownWindows)
        delete w;   // their pages use the profile too
    delete m_view;  // null when the window holding it is gone already
    delete m_page;  // before the interceptor it uses
}

QWidget* WebEngineBrowser::View() {
    return m_view;
}
void WebEngineBrowser::SetZoomFactor(double factor) {
    m_page->setZoomFactor(factor);
}

void WebEngineBrowser::SetAudioMuted(bool muted) {
    m_page->setAudioMuted(muted);
}

QWebEnginePage* WebEngineBrowser::Page() const {
    return m_page;
}

void WebEngineBrowser::SetIdleRelease(int ms) {
    m_idleTimer->setInterval(std::max(ms, 0));
    if (ms > 0)
        m_idleTimer->start();
    else
        m_idleTimer->stop();
}

bool WebEngineBrowser::Discarded() const {
    return m_page->lifecycleState() == QWebEnginePage::LifecycleState::Discarded;
}

void WebEngineBrowser::Touch() {
    if (m_page->lifecycleState() == QWebEnginePage::LifecycleState::Frozen)
        m_page->setLifecycleState(QWebEnginePage::LifecycleState::Active);
    if (m_idleTimer->interval() > 0)
        m_idleTimer->start();
}

// A frozen page runs no script and a discarded one holds no renderer memory; the engine brings a
// discarded page back with the next load (not earlier: back to active would load its last
// address again, and that was a request to the game).
void WebEngineBrowser::ReleaseIdlePage() {
    using State = QWebEnginePage::LifecycleState;
    if (m_page->isLoading() || m_replacing || !m_heldFrameCalls.isEmpty()) {
        m_idleTimer->start();  // still at work
        return;
    }
    const State now = m_page->lifecycleState();
    const State next = now == State::Active ? State::Frozen : State::Discarded;
    // Never below the state the engine recommends for the page.
    if (m_page->recommendedState() < next) {
        m_idleTimer->start();
        return;
    }
    m_page->setLifecycleState(next);
    if (next == State::Frozen)
        m_idleTimer->start();
    else
        QTimer::singleShot(kTrimAfterDiscardMs, &ReturnFreedMemory);
}

void WebEngineBrowser::Navigate(const cp1251::Text& url) {
    NavigateReporting(url, {});
}

void WebEngineBrowser::NavigateReporting(const cp1251::Text& url, RequestDone done) {
    Touch();
    ForgetPost();
    TopLoadIssued(std::move(done));  // before the load, which may report its start at once
    BeginReplacement();              // frame requests from now on are for the page to come
    m_page->load(QUrl::fromEncoded(EncodeEngineUrl(url), QUrl::TolerantMode));
}

// The queue script is injected into every top document; the call carries it as well for a
// document created before the injection took effect.
void WebEngineBrowser::RunFrameQueue(const QString& call) {
    if (Discarded())
        return;  // no document, so no frame to go into
    Touch();
    m_page->runJavaScript(QString::fromUtf8(kFrameQueueJs) + QLatin1Char('\n') + call, kWorld);
}

// The queue lives in the top document: a call made while that document is being replaced would
// go into the old page or die with it, so it waits for the new one.
void WebEngineBrowser::QueueFrameCall(const QString& call) {
    if (m_replacing)
        m_heldFrameCalls.append(call);
    else
        RunFrameQueue(call);
}

void WebEngineBrowser::ReleaseFrameCalls() {
    if (m_heldFrameCalls.isEmpty())
        return;
    RunFrameQueue(m_heldFrameCalls.join(QLatin1Char('\n')));
    m_heldFrameCalls.clear();
    for (const quint64 id : m_heldReports)
        if (auto it = m_frameReports.find(id); it != m_frameReports.end())
            it->second.inDocument = true;
    m_heldReports.clear();
}

void WebEngineBrowser::NavigateFrame(const cp1251::Text& frame, const cp1251::Text& url) {
    QueueFrameCall(QStringLiteral("window.varselFrames.navigate(%1, %2);")
                       .arg(JsString(ToQString(frame)), JsUrl(url)));
}

void WebEngineBrowser::Post(const cp1251::Text& url, const cp1251::Text& frame,
                            const cp1251::Text& body) {
    if (frame.empty()) {
        PostReporting(url, frame, body, {});
        return;
    }
    QueueFrameCall(FramePostCall(url, frame, body, {}));
}

void WebEngineBrowser::PostReporting(const cp1251::Text& url, const cp1251::Text& frame,
                                     const cp1251::Text& body, RequestDone done) {
    if (frame.empty()) {
        // The whole page: exactly the body bytes, as an ordinary form post.
        QWebEngineHttpRequest request(QUrl::fromEncoded(EncodeEngineUrl(url), QUrl::TolerantMode),
                                      QWebEngineHttpRequest::Post);
        request.setHeader("Content-Type", "application/x-www-form-urlencoded");
        request.setPostData(QByteArray(body.bytes().data(), qsizetype(body.size())));
        Touch();
        ForgetPost();
        m_postedUrl = request.url();
        m_postedBody = request.postData();
        TopLoadIssued(std::move(done));
        BeginReplacement();
        m_page->load(request);
        return;
    }
    const quint64 id = ++m_lastReportId;
    m_frameReports[id] = {std::move(done), !m_replacing};
    if (m_replacing)
        m_heldReports.push_back(id);
    QueueFrameCall(FramePostCall(url, frame, body, m_page->ReportMarker() + QString::number(id)));
}

// Into a frame: a form of the pairs; the engine encodes the values in Windows-1251 again.
QString WebEngineBrowser::FramePostCall(const cp1251::Text& url, const cp1251::Text& frame,
                                        const cp1251::Text& body, const QString& report) const {
    QString fields = QStringLiteral("[");
    for (const text::FormPair& pair : text::ParseForm(body.bytes())) {
        if (fields.size() > 1)
            fields += QLatin1Char(',');
        fields += QStringLiteral("[%1,%2]").arg(JsString(ToQString(pair.name)),
                                                JsString(ToQString(pair.value)));
    }
    fields += QLatin1Char(']');
    return QStringLiteral("window.varselFrames.post(%1, %2, %3, %4);")
        .arg(JsString(ToQString(frame)), JsUrl(url), fields, JsString(report));
}

void WebEngineBrowser::TopLoadIssued(RequestDone done) {
    EndTopReport({RequestReport::End::Dropped, {}});  // the load before is superseded
    m_topDone = std::move(done);
    m_topLoadStarted = false;
}

void WebEngineBrowser::EndTopReport(RequestReport report) {
    RequestDone done = std::exchange(m_topDone, {});
    m_topLoadStarted = false;
    if (done)
        QMetaObject::invokeMethod(
            this, [done = std::move(done), report = std::move(report)] { done(report); },
            Qt::QueuedConnection);
}

// "<id>:answered", ":timeout" or ":dropped" from the frame queue.
void WebEngineBrowser::OnFrameReport(const QString& idAndEnd) {
    const qsizetype colon = idAndEnd.indexOf(QLatin1Char(':'));
    bool ok = false;
    const quint64 id = idAndEnd.left(colon).toULongLong(&ok);
    const auto it = ok ? m_frameReports.find(id) : m_frameReports.end();
    if (it == m_frameReports.end())
        return;  // dropped already with its document
    const QStringView end = QStringView(idAndEnd).mid(colon + 1);
    RequestReport report;
    if (end == u"answered")
        report.end = RequestReport::End::Answered;
    else if (end == u"timeout")
        report = {RequestReport::End::Failed, "no answer within 5 s"_gt};
    else
        report.end = RequestReport::End::Dropped;
    RequestDone done = std::move(it->second.done);
    m_frameReports.erase(it);
    if (done)
        QMetaObject::invokeMethod(
            this, [done = std::move(done), report = std::move(report)] { done(report); },
            Qt::QueuedConnection);
}

// The top document that held the queue is gone, and the posts in it with it.
void WebEngineBrowser::DropFrameReports() {
    for (auto it = m_frameReports.begin(); it != m_frameReports.end();) {
        if (!it->second.inDocument) {
            ++it;
            continue;
        }
        RequestDone done = std::move(it->second.done);
        it = m_frameReports.erase(it);
        if (done)
            QMetaObject::invokeMethod(
                this,
                [done = std::move(done)] {
                    done({RequestReport::End::Dropped, {}});
                },
                Qt::QueuedConnection);
    }
}

cp1251::Text WebEngineBrowser::LocationUrl() const {
    return DecodeEngineUrl(m_page->url().toEncoded());
}

cp1251::Text WebEngineBrowser::LocationName() const {
    return TextFromQString(m_page->title());
}

void WebEngineBrowser::WriteDocument(const cp1251::Text& html) {
    if (Discarded())
        return;  // no document to write into
    // document.write has no size limit (setHtml goes through a data URL of at most 2 MB); the
    // document keeps its address. No DocumentComplete follows for the written document.
    m_written = true;
    m_ownPageShown = false;
    ForgetPost();
    m_markup = cp1251::Text::FromBytes(ToLegacyMarkup(html.bytes()));
    Touch();
    m_page->runJavaScript(QStringLiteral("document.open();document.write(%1);document.close();")
                              .arg(JsString(ToQString(html))),
                          kWorld);
}

bool WebEngineBrowser::GoForward() {
    if (!m_page->history()->canGoForward())
        return false;
    Touch();
    m_page->triggerAction(QWebEnginePage::Forward);
    return true;
}

bool WebEngineBrowser::Stop() {
    m_page->triggerAction(QWebEnginePage::Stop);
    if (!m_page->isLoading())
        EndReplacement();  // stopped before it started: the page stays
    return true;
}

void WebEngineBrowser::Paste() {
    Touch();
    m_page->triggerAction(QWebEnginePage::Paste);
}

void WebEngineBrowser::SetAnswerTimeout(int ms, const cp1251::Text& title) {
    m_answerTimer->setInterval(std::max(ms, 0));
    m_noAnswerTitle = ToQString(title);
    if (ms <= 0)
        m_answerTimer->stop();
}

// A top-level navigation starts: frame requests wait for its document, which has the answer
// time-out to come.
void WebEngineBrowser::BeginReplacement() {
    m_replacing = true;
    if (m_answerTimer->interval() > 0)
        m_answerTimer->start();
}

// The top document is there to stay: the server has answered, the held requests can go.
void WebEngineBrowser::EndReplacement() {
    m_replacing = false;
    m_answerTimer->stop();
    ReleaseFrameCalls();
}

void WebEngineBrowser::OnDocumentCreated() {
    DropFrameReports();
    if (m_replacing)
        EndReplacement();
}

void WebEngineBrowser::SetFailurePage(const cp1251::Text& title) {
    m_failureTitle = ToQString(title);
}

// At the address that failed, as the engine's own error pages are; every outside text escaped.
void WebEngineBrowser::ShowOwnPage(const QString& title, const QUrl& url,
                                   const cp1251::Text& reason) {
    m_failedUrl = url;
    m_ownPageComing = true;
    const QString address = ToQString(DecodeEngineUrl(url.toEncoded()));
    m_page->setHtml(QStringLiteral("<html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                                   "<body><h3>%1</h3><p>Адрес: %2</p><p>Причина: %3</p>"
                                   "<p><a href=\"%4\">Повторить</a></p></body></html>")
                        .arg(title.toHtmlEscaped(), address.toHtmlEscaped(),
                             ToQString(reason).toHtmlEscaped(), QString::fromLatin1(RetryLink())),
                    url);
}

// A login post's body holds the password: kept only while "Повторить" may send it again.
void WebEngineBrowser::ForgetPost() {
    m_postedBody.fill('\0');
    m_postedBody.clear();
    m_postedUrl.clear();
}

// "Повторить": the failed address again, posted again when it was our post.
void WebEngineBrowser::Retry() {
    if (!m_ownPageShown)
        return;
    if (!m_postedUrl.isEmpty() && m_postedUrl == m_failedUrl) {
        QWebEngineHttpRequest request(m_postedUrl, QWebEngineHttpRequest::Post);
        request.setHeader("Content-Type", "application/x-www-form-urlencoded");
        request.setPostData(m_postedBody);
        BeginReplacement();
        m_page->load(request);
        return;
    }
    BeginReplacement();
    m_page->load(m_failedUrl);
}

// The top-level load under way has had no answer: our page replaces it.
void WebEngineBrowser::OnNoAnswer() {
    if (!m_replacing || !m_page->isLoading())
        return;
    const cp1251::Text url = DecodeEngineUrl(m_loadingUrl.toEncoded());
    EndTopReport({RequestReport::End::Failed, TextFromQString(m_noAnswerTitle)});
    const int seconds = (m_answerTimer->interval() + 999) / 1000;
    ShowOwnPage(m_noAnswerTitle, m_loadingUrl,
                "нет ответа за "_gt + cp1251::Text::FromBytes(std::to_string(seconds)) + " с"_gt);
    emit AnswerTimedOut(url);
}

void WebEngineBrowser::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        m_written = false;
        if (m_topDone)
            m_topLoadStarted = true;  // the reported load's: ends before it are older loads'
        BeginReplacement();
        return;
    }
    // Stopped: Stop() or a load superseded by the next navigation; nothing completed. The held
    // frame requests go into the page that stays.
    if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus) {
        if (!m_page->isLoading()) {
            if (m_topLoadStarted)
                EndTopReport({RequestReport::End::Dropped, {}});
            EndReplacement();
        }
        return;
    }
    if (m_topLoadStarted) {
        const int code = info.errorCode();
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain && code >= 400)
            EndTopReport({RequestReport::End::Failed,
                          cp1251::Text::FromBytes("HTTP " + std::to_string(code))});
        else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
            EndTopReport(
                {RequestReport::End::Failed,
                 TextFromQString(info.errorString().isEmpty() ? QStringLiteral("error %1").arg(code)
                                                              : info.errorString())});
        else
            EndTopReport({RequestReport::End::Answered, {}});
    }
    // Succeeded or failed: the new document (or the engine's error page) is there.
    EndReplacement();
    Touch();
    if (m_written)
        return;
    // A failure the engine would show its own page for; a server's error page stays.
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && !m_failureTitle.isEmpty() &&
        (info.isErrorPage() || info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain)) {
        const cp1251::Text reason = FailureReason(info);
        ShowOwnPage(m_failureTitle, info.url(), reason);
        emit LoadFailed(DecodeEngineUrl(info.url().toEncoded()), reason);
        return;
    }
    if (!m_ownPageShown)
        ForgetPost();  // answered: nothing to send again
    emit NavigateComplete(LocationUrl());
    // Read the document as it is now; a later load's read supersedes this one.
    const unsigned serial = ++m_readSerial;
    QPointer<WebEngineBrowser> self(this);
    m_page->runJavaScript(
        QStringLiteral("document.documentElement ? document.documentElement.outerHTML : ''"),
        kWorld, [self, serial](const QVariant& result) {
            if (!self || serial != self->m_readSerial || self->m_written)
                return;
            self->m_markup =
                cp1251::Text::FromBytes(ToLegacyMarkup(FromQString(result.toString())));
            emit self->DocumentComplete();
        });
}

// The frame's document goes out through the console of the program's isolated world, as one
// JSON array [name, outer markup] behind a random marker that no page knows.
void WebEngineBrowser::ReportFrameDocuments(const cp1251::Text& frame) {
    const QString name = ToQString(frame);
    if (m_reportedFrames.contains(name))
        return;
    m_reportedFrames.append(name);
    QStringList names;
    for (const QString& n : m_reportedFrames)
        names.append(JsString(n));
    QWebEngineScriptCollection& scripts = m_page->scripts();
    for (const QWebEngineScript& old : scripts.find(QString::fromLatin1(kFrameReportScriptName)))
        scripts.remove(old);
    QWebEngineScript script;
    script.setName(QString::fromLatin1(kFrameReportScriptName));
    script.setSourceCode(QStringLiteral("(function () { if (window === window.top) return;"
                                        " if ([%1].indexOf(window.name) < 0) return;"
                                        " var root = document.documentElement;"
                                        " console.debug(%2 + JSON.stringify([window.name,"
                                        " root ? root.outerHTML : '']));"
                                        "})();")
                             .arg(names.join(QLatin1Char(',')), JsString(m_page->FrameMarker())));
    script.setWorldId(kWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setRunsOnSubFrames(true);
    scripts.insert(script);
}

void WebEngineBrowser::OnFrameDocument(const QString& json) {
    const QJsonArray parts = QJsonDocument::fromJson(json.toUtf8()).array();
    if (parts.size() != 2 || !parts[0].isString() || !parts[1].isString())
        return;
    const QString name = parts[0].toString();
    if (!m_reportedFrames.contains(name))
        return;
    emit FrameDocumentComplete(
        TextFromQString(name),
        cp1251::Text::FromBytes(ToLegacyMarkup(FromQString(parts[1].toString()))));
}

void WebEngineBrowser::OnNewWindow(QWebEngineNewWindowRequest& request) {
    NewWindowRequest req;
    req.url = DecodeEngineUrl(request.requestedUrl().toEncoded());
    emit NewWindow(req);
    if (req.cancel)
        return;  // an unanswered request opens nothing
    if (req.openIn != nullptr) {
        if (auto* other = qobject_cast<WebEngineBrowser*>(req.openIn)) {
            request.openIn(other->Page());
        } else {
            req.openIn->Navigate(req.url);
        }
        return;
    }
    // A plain window of the engine's own, gone when closed.
    auto* view = new QWebEngineView();
    view->setAttribute(Qt::WA_DeleteOnClose);
    auto* page = new QWebEnginePage(m_profile, view);
    view->setPage(page);
    request.openIn(page);
    std::erase_if(m_ownWindows, [](const QPointer<QWebEngineView>& w) { return w.isNull(); });
    m_ownWindows.push_back(view);
    view->resize(800, 600);
    view->show();
}
