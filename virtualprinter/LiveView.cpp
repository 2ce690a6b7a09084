/*
 * Serves a small HTTP page that shows the printers and lets it switch their fault states. accept()
 * ties each new socket to readable(), which runs again as bytes arrive until a whole request is
 * buffered, then parses it and passes it to answer(). answer() picks the page, the JSON list, a
 * job picture or changeState(), and respond() writes the result and ends the connection. The
 * handlers share the printer list and the token made at construction, which Page() writes into the
 * HTML and changeState() expects back.
 */
#include "LiveView.h"

#include "PrinterInstance.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace vprinter {
namespace {

// Texts of a job shown beside its picture.
constexpr int ShownLines = 6;

// picture: the picture is kept; drawing: it will be, once drawn.
QJsonObject jobJson(const PrintJob& job, bool picture, bool drawing = false)
{
    QJsonArray lines;
    for (const JobText& text : job.texts) {
        // Tested before the append, so a job with nine texts gives its first six.
        if (lines.size() == ShownLines)
            break;
        lines.append(text.text);
    }
    // Only images that name a symbology yield a line here; plain pictures are skipped. Data is cut
    // to 80 characters, so a long code cannot swell a reply that is fetched every second.
    QJsonArray codes;
    for (const JobImage& image : job.images) {
        if (!image.symbology.isEmpty())
            codes.append(QStringLiteral("%1: %2").arg(image.symbology, image.data.left(80)));
    }
    return QJsonObject{{"index", job.index},
                       {"kind", PrintJob::KindName(job.kind)},
                       {"widthDots", job.widthDots},
                       {"heightDots", job.heightDots},
                       {"copies", job.copies},
                       {"open", job.open},
                       {"continued", job.continued},
                       {"picture", picture},
                       {"drawing", drawing},
                       {"lines", lines},
                       {"codes", codes}};
}

} // namespace

// The parsed head of one request. A header sent twice keeps its last value, because inserting into
// the map replaces the earlier one.
struct LiveView::Request {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // names in lower case
};

// Filled by position as {status, type, body} in the handlers, so the order of the fields matters.
struct LiveView::Response {
    int status = 200;
    QByteArray type;
    QByteArray body;
};

namespace {

// The reason phrase of the status line, which readable() also sends as the body of a refusal. A
// status added to a handler needs a case here, or it goes out as "Error".
QByteArray statusText(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 431:
        return "Request Header Fields Too Large";
    default:
        return "Error";
    }
}

// Answers and closes: every request has a connection of its own, so that no client
// holds one open.
// linger: the request may still be arriving (it was refused unread).
void respond(QTcpSocket* socket, int status, const QByteArray& type, const QByteArray& body,
             bool linger = false)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + statusText(status) + "\r\n";
    if (!type.isEmpty())
        head += "Content-Type: " + type + "\r\n";
    // Counts bytes, not characters, which is why the body has to be encoded before it gets here.
    head += "Content-Length: " + QByteArray::number(body.size()) +
            "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n";
    socket->write(head + body);
    // Pushes the answer towards the kernel at once, so that the test below can tell whether any of
    // it is still queued in the socket object.
    socket->flush();
    // Shutting down the sending side while bytes are still queued would cut the answer short; in
    // that case the ordinary close below is used, which waits for them.
    if (linger && socket->bytesToWrite() == 0) {
        // Refused with the request still arriving: closing now would reset the
        // connection and lose the answer, so only the sending side is closed and
        // the rest is read and dropped until the client hangs up (or the time-out).
        ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR);
        return;
    }
    // Closes once the queued bytes are written. The disconnected signal that follows is what
    // deletes the socket, as connected in accept().
    socket->disconnectFromHost();
}

// A client that does not finish its request within this time is dropped.
constexpr int RequestTimeoutMs = 10000;

} // namespace

// The printers are kept as plain pointers and used again at each request, so they must live as
// long as this object serves.
LiveView::LiveView(QList<PrinterInstance*> printers, QObject* parent)
    : QObject(parent), printers_(std::move(printers))
{
    // The token a state change must carry: only the page knows it, and a page of
    // another site cannot read this one.
    token_ = QByteArray::number(QRandomGenerator::system()->generate64(), 16) +
             QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    // Connected before Listen() can be called, so no connection arrives without a handler.
    connect(&server_, &QTcpServer::newConnection, this, &LiveView::accept);
}

// Destroying server_ also deletes the sockets that are still its children, and each takes its
// timer with it.
LiveView::~LiveView() = default;

// Returns the port really bound, which differs from the argument when that is 0. hostAllowed()
// compares against the same value.
quint16 LiveView::Listen(const QHostAddress& address, quint16 port)
{
    if (!server_.listen(address, port))
        return 0;
    return server_.serverPort();
}

void LiveView::accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied until it gives
    // null.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // The head and a body of at most MaxBody bytes; anything beyond is refused
        // before it is read.
        socket->setReadBufferSize(MaxHead + MaxBody);
        // Deleted later rather than at once, because the signal is emitted from inside the
        // socket's own code.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readable(socket); });
        // A child of the socket, so it goes away with it and cannot fire on a deleted one.
        auto* timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, socket, &QTcpSocket::abort);
        // Started once and not restarted by incoming data: a client that sends a byte now and then
        // is still cut off after 10 seconds. It also bounds the wait for a refused client to hang
        // up.
        timeout->start(RequestTimeoutMs);
        // Bytes that came in before readyRead was connected may bring no further signal, so they
        // are handled here.
        if (socket->bytesAvailable() > 0)
            readable(socket);
    }
}

// Runs for each arrival of data and starts parsing from the first byte again, keeping no state
// between calls except the "answered" mark on the socket.
void LiveView::readable(QTcpSocket* socket)
{
    // One request is answered per connection. Later bytes are taken out of the buffer, since a
    // full buffer would stop the socket from reading on and from noticing that the client has
    // closed.
    if (socket->property("answered").toBool()) {
        socket->readAll(); // what a refused request still sends
        return;
    }
    // Peeking leaves the bytes in the buffer, so an incomplete request is seen whole at the next
    // call.
    const QByteArray seen = socket->peek(MaxHead + MaxBody);
    const qsizetype headEnd = seen.indexOf("\r\n\r\n");
    // Marks the socket before answering, so whatever arrives afterwards is dropped instead of
    // being parsed as a request. Callers must return straight after it.
    const auto refuse = [&](int status) {
        socket->setProperty("answered", true);
        respond(socket, status, "text/plain", statusText(status) + '\n', true);
    };
    if (headEnd < 0) {
        // Without a blank line in the first 16384 bytes the head is given up; with fewer bytes the
        // rest is awaited.
        if (seen.size() >= MaxHead)
            refuse(431);
        return;
    }
    Request request;
    // Split at the line feed alone; the carriage return left at the end of each line is removed by
    // the trimming below.
    const QList<QByteArray> lines = seen.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    // "GET / HTTP/1.1" gives exactly three parts. A missing version or a doubled space gives
    // another count and is refused.
    if (first.size() != 3 || !first[2].startsWith("HTTP/1.")) {
        refuse(400);
        return;
    }
    request.method = first[0];
    request.path = first[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Skips lines with no colon or with an empty name. Only the first colon separates, so
        // "Host: localhost:8080" is stored as "host" with the value "localhost:8080".
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }
    // The end of a body is found from Content-Length alone; chunks are not decoded, so the client
    // is told to send a length.
    if (request.headers.contains("transfer-encoding")) {
        refuse(411);
        return;
    }
    bool numeric = true;
    // A missing header counts as "0", a request without a body. Text that is not a number clears
    // the flag and leads to 400.
    const qint64 length = request.headers.value("content-length", "0").toLongLong(&numeric);
    if (!numeric || length < 0) {
        refuse(400);
        return;
    }
    // Decided from the announced length, before waiting for the body: 1024 passes, 1025 is
    // refused.
    if (length > MaxBody) {
        refuse(413);
        return;
    }
    // The 4 is the blank line's "\r\n\r\n". With the head ending at 100 and a length of 10, 114
    // bytes must be there.
    if (seen.size() < headEnd + 4 + length)
        return; // the body is still on its way
    // Takes the request out of the buffer. Its body is dropped, as the handlers work from the
    // method, path and headers alone.
    socket->read(headEnd + 4 + length);
    socket->setProperty("answered", true);
    const Response response = answer(request);
    respond(socket, response.status, response.type, response.body);
}

// Checks the Host header, including its port, against the address being served.
bool LiveView::hostAllowed(const QByteArray& host) const
{
    // Served on loopback, the page answers only to loopback names: a web site whose
    // name was made to point at 127.0.0.1 is not let in (it could read the token).
    const QHostAddress address = server_.serverAddress();
    // Bound to another address, or to all of them, the names by which clients reach this machine
    // are not known here, so a Host header only has to be present.
    if (!address.isLoopback())
        return !host.isEmpty();
    const QByteArray port = ':' + QByteArray::number(server_.serverPort());
    if (!host.endsWith(port))
        return false;
    // "LocalHost:8080" on port 8080 becomes "localhost". The bracketed IPv6 form is compared as
    // text because QHostAddress does not parse brackets. Any 127.x.x.x address passes too; a name
    // that is no address fails to parse and is refused without a lookup.
    const QByteArray name = host.chopped(port.size()).toLower();
    return name == "localhost" || name == "[::1]" || QHostAddress(QString::fromLatin1(name)).isLoopback();
}

// Routes by path. The host is checked first, so a request under a foreign name does not even get
// the page, which holds the token.
LiveView::Response LiveView::answer(const Request& request) const
{
    if (!hostAllowed(request.headers.value("host")))
        return {403, "text/plain", "This page answers to its own address only.\n"};
    const QByteArray path =
        request.path.left(request.path.indexOf('?') < 0 ? request.path.size() : request.path.indexOf('?'));
    // Empty parts are skipped, so "/" gives an empty list and a trailing slash makes no
    // difference.
    const QStringList parts = QString::fromLatin1(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const bool get = request.method == "GET" || request.method == "HEAD";
    // Tested before the GET check below, as this is the one route that takes POST. Paths of any
    // length from two parts match, so that a malformed one reaches changeState() and gets its
    // usage text.
    if (parts.size() >= 2 && parts[0] == u"api" && parts[1] == u"state") {
        if (request.method != "POST")
            return {405, "text/plain", "POST only\n"};
        return changeState(request, parts);
    }
    if (!get)
        return {405, "text/plain", "GET only\n"};
    if (parts.isEmpty())
        return {200, "text/html; charset=utf-8", Page()};
    if (parts.size() == 2 && parts[0] == u"api" && parts[1] == u"printers")
        return {200, "application/json", QJsonDocument(PrintersJson()).toJson(QJsonDocument::Compact)};
    // "/picture/1/7" asks for job 7 of printer 1.
    if (parts.size() == 3 && parts[0] == u"picture") {
        bool printerOk = false;
        bool jobOk = false;
        const int printer = parts[1].toInt(&printerOk);
        const int job = parts[2].toInt(&jobOk);
        for (PrinterInstance* instance : printers_) {
            // Parts that are not numbers match no printer, so they end in the same 404 as an
            // unknown printer or a picture that is not kept.
            if (!printerOk || !jobOk || instance->Number() != printer)
                continue;
            const QByteArray png = instance->Picture(job);
            if (!png.isEmpty())
                return {200, "image/png", png};
        }
    }
    return {404, "text/plain", "not found\n"};
}

// Checks origin and token before looking at the path, so a caller without the token gets 403
// whatever it asks for. Being const covers the view only: the printers behind the pointers do
// change.
LiveView::Response LiveView::changeState(const Request& request, const QStringList& parts) const
{
    // Another site's page may send this request but cannot know the token; a browser
    // names the page's origin, which must be this server.
    const QByteArray origin = request.headers.value("origin");
    if (!origin.isEmpty() && origin != "http://" + request.headers.value("host"))
        return {403, "text/plain", "state changes come from this page only\n"};
    // A missing header gives an empty value, which cannot equal the token, as that has at least
    // two digits.
    if (request.headers.value(TokenHeader) != token_)
        return {403, "text/plain", "state changes come from this page only\n"};
    bool printerOk = false;
    // value() gives an empty string past the end of the list, so short paths can be read here
    // before the count is checked below.
    const int printer = parts.value(2).toInt(&printerOk);
    const QString value = parts.value(4);
    if (parts.size() != 5 || !printerOk || (value != u"0" && value != u"1"))
        return {400, "text/plain", "POST /api/state/PRINTER/NAME/0 or 1\n"};
    for (PrinterInstance* instance : printers_) {
        // SetState() is called only on the printer with the given number. When it returns false
        // the request ends in the 404 below.
        if (instance->Number() == printer && instance->SetState(parts[3], value == u"1"))
            return {200, "text/plain", "OK\n"};
    }
    return {404, "text/plain", "no such printer or state\n"};
}

QJsonArray LiveView::PrintersJson() const
{
    QJsonArray printers;
    for (const PrinterInstance* instance : printers_) {
        const VirtualPrinter& printer = instance->Printer();
        const PrinterState& state = printer.State();
        QJsonArray jobs;
        // Receipts still being printed go in front of the finished jobs and are marked as having
        // no picture.
        for (const PrintJob* open : printer.OpenReceipts()) {
            QJsonObject entry = jobJson(*open, false);
            // Replaces the index set by jobJson() with the number after the last one given: with 7
            // as the last, the page shows 8.
            entry.insert("index", static_cast<qint64>(state.lastJobNumber) + 1);
            jobs.append(entry);
        }
        // Walks backwards to put the newest job first. The index is signed, so an empty list
        // starts at -1 and the loop does not run.
        for (qsizetype i = state.jobs.size() - 1; i >= 0; --i) {
            const bool picture = !instance->Picture(state.jobs[i].index).isEmpty();
            // Drawing() is asked only when there is no picture, so an entry never reports both.
            jobs.append(jobJson(state.jobs[i], picture, !picture && instance->Drawing(state.jobs[i].index)));
        }
        const FaultSet& faults = printer.Faults();
        // The keys under "states" double as the NAME part of the state path: the page makes one
        // button per key and posts that key back, so they must match what SetState() accepts.
        printers.append(QJsonObject{
            {"number", instance->Number()},
            {"printerName", state.printerName},
            {"family", state.family},
            {"language", LanguageName(state.language)},
            {"address", instance->Address()},
            {"pty", instance->PtyPath()},
            {"stopped", printer.Stopped()},
            {"states", QJsonObject{{"paper-out", faults.paperOut},
                                   {"cover-open", faults.coverOpen},
                                   {"head-hot", faults.headHot},
                                   {"buffer-full", faults.bufferFull}}},
            {"faults", QJsonArray::fromStringList(faults.Names())},
            {"bytesReceived", state.counters.bytesReceived},
            {"connections", state.counters.connections},
            {"drawerKicks", state.counters.drawerKicks},
            {"printedDotLines", state.printedDotLines},
            {"recentBytes", QString::fromLatin1(state.recent.Bytes().toHex(' ').toUpper())},
            {"jobsPrinted", state.jobsPrinted},
            {"jobs", jobs},
        });
    }
    return printers;
}

// The script rebuilds a printer's box only when its key changes, a JSON string of the values
// listed in refresh(). A newly shown field must join that key to bring about a redraw by itself.
// Names, codes and bytes are set through textContent, so markup inside printed data stays plain
// text.
QByteArray LiveView::Page() const
{
    QByteArray page = QByteArrayLiteral(R"HTML(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="live-view-token" content="@TOKEN@">
<title>Virtual printers</title>
<style>
body { font-family: sans-serif; margin: 0; background: #eceff1; color: #263238; }
header { background: #37474f; color: #fff; padding: 10px 16px; font-size: 18px; }
header small { color: #cfd8dc; font-size: 13px; margin-left: 12px; }
.printer { background: #fff; margin: 12px; padding: 12px 16px; border-radius: 6px; box-shadow: 0 1px 3px #0003; }
.printer h2 { margin: 0 0 4px 0; font-size: 17px; }
.meta { font-size: 13px; color: #546e7a; }
.state { display: inline-block; padding: 1px 8px; border-radius: 10px; font-size: 12px; margin-left: 6px; }
.ok { background: #c8e6c9; } .stopped { background: #ffcdd2; }
.bytes { font-family: monospace; font-size: 12px; background: #f5f5f5; padding: 6px; word-break: break-all;
         max-height: 48px; overflow: auto; margin: 6px 0; }
.jobs { display: flex; gap: 12px; overflow-x: auto; align-items: flex-start; padding: 6px 0; }
.job { flex: none; border: 1px solid #cfd8dc; border-radius: 4px; padding: 6px; background: #fafafa; }
.job img { display: block; background: #fff; border: 1px solid #b0bec5; image-rendering: pixelated; }
.job .title { font-size: 12px; color: #455a64; margin-bottom: 4px; }
.job .codes { font-size: 11px; color: #1565c0; font-family: monospace; }
.none { font-size: 13px; color: #90a4ae; }
button { font-size: 11px; margin-right: 4px; }
</style>
</head>
<body>
<header>Virtual printers <small id="updated"></small></header>
<main id="printers"></main>
<script>
const shown = {};
const token = document.querySelector('meta[name="live-view-token"]').content;
function text(tag, cls, content) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (content !== undefined) e.textContent = content;
  return e;
}
function jobBox(p, job) {
  const box = text('div', 'job');
  const what = job.kind + ' #' + job.index + ' \u2014 ' + job.widthDots + ' \u00d7 ' + job.heightDots +
      ' dots' + (job.copies > 1 ? ', ' + job.copies + ' copies' : '') + (job.open ? ' (printing)' : '') +
      (job.continued ? ' (continued)' : '');
  box.appendChild(text('div', 'title', what));
  if (job.picture) {
    // Shown dot for dot at the paper's width (the page scrolls); the link opens it alone.
    const link = document.createElement('a');
    link.href = '/picture/' + p.number + '/' + job.index;
    link.target = '_blank';
    const img = document.createElement('img');
    img.src = link.href;
    img.alt = what;
    img.width = job.widthDots;
    link.appendChild(img);
    box.appendChild(link);
  } else {
    box.appendChild(text('div', 'none',
        job.open ? 'still printing' : job.drawing ? 'drawing\u2026' : 'picture not kept'));
  }
  for (const code of job.codes) box.appendChild(text('div', 'codes', code));
  return box;
}
function printerBox(p) {
  const box = text('section', 'printer');
  const h = text('h2', '', p.printerName);
  h.appendChild(text('span', 'state ' + (p.stopped ? 'stopped' : 'ok'),
      p.stopped ? 'stopped: ' + Object.keys(p.states).filter(k => p.states[k]).join(', ') : 'ready'));
  box.appendChild(h);
  box.appendChild(text('div', 'meta', p.family + ' family, ' + p.language +
      (p.address ? ', TCP ' + p.address : '') + (p.pty ? ', pty ' + p.pty : '') + ' \u2014 ' +
      p.bytesReceived + ' bytes received, ' + p.jobsPrinted + ' jobs, ' + p.connections + ' connections, ' +
      p.drawerKicks + ' cash drawer kicks'));
  const buttons = text('div', 'meta');
  for (const name of Object.keys(p.states)) {
    const b = text('button', '', (p.states[name] ? 'clear ' : 'set ') + name);
    b.onclick = () => fetch('/api/state/' + p.number + '/' + name + '/' + (p.states[name] ? 0 : 1),
                            {method: 'POST', headers: {'X-Live-View-Token': token}}).then(refresh);
    buttons.appendChild(b);
  }
  box.appendChild(buttons);
  box.appendChild(text('div', 'meta', 'Last bytes received:'));
  box.appendChild(text('div', 'bytes', p.recentBytes || '(none)'));
  const jobs = text('div', 'jobs');
  if (p.jobs.length === 0) jobs.appendChild(text('div', 'none', 'No jobs yet.'));
  for (const job of p.jobs) jobs.appendChild(jobBox(p, job));
  box.appendChild(jobs);
  return box;
}
async function refresh() {
  try {
    const printers = await (await fetch('/api/printers', {cache: 'no-store'})).json();
    const main = document.getElementById('printers');
    for (const p of printers) {
      const key = JSON.stringify([p.jobsPrinted, p.drawerKicks,
                                  p.jobs.map(j => [j.index, j.picture, j.drawing, j.open, j.heightDots]),
                                  p.states, p.recentBytes]);
      if (shown[p.number] && shown[p.number].key === key) continue;
      const box = printerBox(p);
      if (shown[p.number]) main.replaceChild(box, shown[p.number].box); else main.appendChild(box);
      shown[p.number] = {key, box};
    }
    document.getElementById('updated').textContent = 'updated ' + new Date().toLocaleTimeString();
  } catch (e) {
    document.getElementById('updated').textContent = 'not reachable';
  }
}
refresh();
setInterval(refresh, 1000);
</script>
</body>
</html>
)HTML");
    // Fills the meta tag from which the script reads the token for its POST requests. The mark
    // must stay identical in the template and here, or state changes would get 403.
    return page.replace("@TOKEN@", token_);
}

} // namespace vprinter
