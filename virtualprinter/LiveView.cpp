#include "LiveView.h"

#include "PrinterInstance.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QJsonObject>

namespace vprinter {
namespace {

// Texts of a job shown beside its picture.
constexpr int ShownLines = 6;

QJsonObject jobJson(const PrintJob& job, bool picture)
{
    QJsonArray lines;
    for (const JobText& text : job.texts) {
        if (lines.size() == ShownLines)
            break;
        lines.append(text.text);
    }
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
                       {"lines", lines},
                       {"codes", codes}};
}

} // namespace

LiveView::LiveView(QList<PrinterInstance*> printers, QObject* parent)
    : QObject(parent), printers_(std::move(printers)), server_(std::make_unique<QHttpServer>())
{
    server_->route(QStringLiteral("/"),
                   [] { return QHttpServerResponse(QByteArrayLiteral("text/html; charset=utf-8"), Page()); });
    server_->route(QStringLiteral("/api/printers"), [this] {
        return QHttpServerResponse(QByteArrayLiteral("application/json"),
                                   QJsonDocument(PrintersJson()).toJson(QJsonDocument::Compact));
    });
    server_->route(QStringLiteral("/picture/<arg>/<arg>"), [this](int printer, int job) {
        for (PrinterInstance* instance : std::as_const(printers_)) {
            if (instance->Number() != printer)
                continue;
            const QByteArray png = instance->Picture(job);
            if (!png.isEmpty())
                return QHttpServerResponse(QByteArrayLiteral("image/png"), png);
        }
        return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
    });
    server_->route(QStringLiteral("/api/state/<arg>/<arg>/<arg>"), QHttpServerRequest::Method::Post,
                   [this](int printer, const QString& name, int on) {
                       for (PrinterInstance* instance : std::as_const(printers_)) {
                           if (instance->Number() == printer && instance->SetState(name, on != 0))
                               return QHttpServerResponse(QHttpServerResponder::StatusCode::Ok);
                       }
                       return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
                   });
}

LiveView::~LiveView() = default;

quint16 LiveView::Listen(const QHostAddress& address, quint16 port)
{
    return static_cast<quint16>(server_->listen(address, port));
}

QJsonArray LiveView::PrintersJson() const
{
    QJsonArray printers;
    for (const PrinterInstance* instance : printers_) {
        const VirtualPrinter& printer = instance->Printer();
        const PrinterState& state = printer.State();
        QJsonArray jobs;
        for (const PrintJob* open : printer.OpenReceipts()) {
            QJsonObject entry = jobJson(*open, false);
            entry.insert("index", static_cast<qint64>(state.jobsPrinted + 1));
            jobs.append(entry);
        }
        for (qsizetype i = state.jobs.size() - 1; i >= 0; --i)
            jobs.append(jobJson(state.jobs[i], !instance->Picture(state.jobs[i].index).isEmpty()));
        const FaultSet& faults = printer.Faults();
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
            {"printedDotLines", state.printedDotLines},
            {"recentBytes", QString::fromLatin1(state.recent.Bytes().toHex(' ').toUpper())},
            {"jobsPrinted", state.jobsPrinted},
            {"jobs", jobs},
        });
    }
    return printers;
}

QByteArray LiveView::Page()
{
    return QByteArrayLiteral(R"HTML(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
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
.job { flex: none; border: 1px solid #cfd8dc; border-radius: 4px; padding: 6px; background: #fafafa; max-width: 420px; }
.job img { display: block; background: #fff; border: 1px solid #b0bec5; max-width: 400px; max-height: 600px;
           image-rendering: pixelated; }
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
    const img = document.createElement('img');
    img.src = '/picture/' + p.number + '/' + job.index;
    img.alt = what;
    box.appendChild(img);
  } else {
    box.appendChild(text('div', 'none', job.open ? 'still printing' : 'picture not kept'));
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
      p.bytesReceived + ' bytes received, ' + p.jobsPrinted + ' jobs, ' + p.connections + ' connections'));
  const buttons = text('div', 'meta');
  for (const name of Object.keys(p.states)) {
    const b = text('button', '', (p.states[name] ? 'clear ' : 'set ') + name);
    b.onclick = () => fetch('/api/state/' + p.number + '/' + name + '/' + (p.states[name] ? 0 : 1),
                            {method: 'POST'}).then(refresh);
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
      const key = JSON.stringify([p.jobsPrinted, p.jobs.map(j => [j.index, j.picture, j.open, j.heightDots]),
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
}

} // namespace vprinter
