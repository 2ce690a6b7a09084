#pragma once

#include <QString>
#include <QStringList>

namespace vprinter {

// Misbehaviours a printer can be told to show, so that the utility's handling of
// broken answers, silent printers and dropped connections can be seen and tested.
// Written as "name" or "name=value"; several separated by commas.
//   close-after=N     close each connection after receiving N bytes (TCP)
//   refuse            refuse every connection (TCP)
//   silent            answer nothing (commands are still carried out)
//   delay=MS          hold every answer back MS milliseconds
//   bad-checksum      answer the parameter block with a wrong checksum
//   bad-marker        answer the parameter block with a wrong first byte
//   short-block[=N]   answer only the first N bytes of the block (default 100)
//   short-answers     send only the first half of every answer
//   garbage           send noise in place of every answer (as many bytes)
//   stop-reading[=N]  take nothing more from a connection after N bytes (default 0), so
//                     that the client's writes stall once the network buffers are full (TCP)
//   reject-font[=I]   acknowledge font packets from index I on (default 0) with status 01 00
//   bad-font-sum      acknowledge font packets with a wrong sum
// and the states a printer stops printing in, shown by its status answers:
//   paper-out, cover-open, head-hot, buffer-full
struct FaultSet {
    int closeAfterBytes = -1; // -1: never
    bool refuseConnections = false;
    bool silent = false;
    int delayMs = 0;
    bool badBlockChecksum = false;
    bool badBlockMarker = false;
    int shortBlockBytes = -1; // -1: whole block
    bool shortAnswers = false;
    bool garbageAnswers = false;
    int stopReadingAfterBytes = -1; // -1: never
    int rejectFontFromPacket = -1;  // -1: accept every packet
    bool badFontAckSum = false;
    bool paperOut = false;
    bool coverOpen = false;
    bool headHot = false;
    bool bufferFull = false;

    // A state in which the printer takes commands and answers but prints nothing.
    bool StopsPrinting() const { return paperOut || coverOpen || headHot || bufferFull; }
    // Sets or clears one of the printer states by name; false for another name.
    bool SetState(const QString& name, bool on);
    static QStringList StateNames();

    // Adds the faults of one comma-separated list; false with a description when it is not understood.
    bool Add(const QString& faults, QString& error);
    // The faults in the written form, for the state dump.
    QStringList Names() const;
    bool Any() const { return !Names().isEmpty(); }

private:
    bool add(const QString& faults, QString& error);
};

} // namespace vprinter
