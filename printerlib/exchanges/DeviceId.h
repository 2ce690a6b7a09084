#pragma once

#include "PrinterStatusQuery.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace ppu {

class ModelCatalogue;

// A printer found on a port, before it is in the printer list: the port string the list
// would store for it, the catalogue model it was matched to and how it named itself.
struct FoundPrinter {
    QString PortType;   // "USB", "COM" or "NET"
    QString PortString; // as the printer list stores it
    QString Model;      // the catalogue's name, empty when no catalogue model matches
    QString Language;   // "ESC", "TSPL", "CPCL" or "ZPL"; empty when unknown
    QString Reported;   // what the printer (or the system) calls it
    QString Details;    // the adapter's vendor, product and serial number, a remote address
    // What a printer found on the network said of its state when asked in its language;
    // empty when it was not asked or said nothing.
    QList<PrinterState> States;
};

// The IEEE 1284 device ID a USB printer gives: "KEY:value;" pairs, where each field has
// a long and a short key (MANUFACTURER/MFG, MODEL/MDL, COMMAND SET/CMD, DESCRIPTION/DES).
// Keys are matched without regard to case and blanks around them; a value keeps its
// inner blanks. The two length bytes in front of the ID as the printer sends it are
// left out by Parse (use ParseWithLength for the raw answer).
struct DeviceId {
    QString Manufacturer;
    QString Model;
    QStringList CommandSet; // the languages, each trimmed ("ESC/POS", "TSPL", "ZPL" ...)
    QString Description;

    static DeviceId Parse(const QByteArray& text);
    // The answer of the GET_DEVICE_ID request: a big-endian length (counting its own
    // two bytes) and the ID.
    static DeviceId ParseWithLength(const QByteArray& answer);

    // "ESC", "TSPL", "CPCL" or "ZPL" by the command set; empty when it names none.
    QString Language() const;
};

// Matches the names printers give to the catalogue's models: a name is the model when it
// is the model's name (case and runs of blanks aside) or holds it as whole words
// ("Kite Z4-203dpi" is not "Kite Z", it is "Kite Z4"); of several, the longest wins.
class CatalogueMatch {
public:
    explicit CatalogueMatch(const ModelCatalogue& catalogue);
    // A fixed list of models and their languages, for tests.
    explicit CatalogueMatch(QList<std::pair<QString, QString>> models) : models_(std::move(models)) {}

    struct Match {
        QString Model;
        QString Language;
    };
    // The model a printer's name stands for; an empty match when none does. With a
    // manufacturer the name is tried with it in front, too.
    Match Find(const QString& reported, const QString& manufacturer = {}) const;

private:
    QList<std::pair<QString, QString>> models_; // name, language
};

} // namespace ppu
