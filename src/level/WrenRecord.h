#pragma once
// Conversion of the Wren/Sparrow levels' block-format lines into the program's own
// comma-separated record lines ("LSTA,...", "LRb,..."), and the station computation
// that supplies the distance carried by the elevation records.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace kestrel {

/// Record types: the index into the code table.
enum WrenType : int {
    WREN_LSTA = 0, WREN_LRB, WREN_LRF, WREN_LBZ, WREN_LZH, WREN_LDBDF, WREN_LSH, WREN_LEND, WREN_LIM,
    WREN_LSTOV, WREN_LSTOP, WREN_LCON, WREN_SP, WREN_SBZ, WREN_SBP, WREN_SSTOV, WREN_SSTOP, WREN_SIMV,
    WREN_ADDN, WREN_LFSTA, WREN_LFEND, WREN_LFCON, WREN_LRSTA, WREN_LREND, WREN_LRCON, WREN_LFRRES,
    WREN_LFRRL12, WREN_LFRRL34OTHERS, WREN_LFREND,
    WREN_TYPE_COUNT
};

/// The record code of a type ("LSTA" ...); "" outside the table.
const char* wrenCode(int type);
/// The display name written to DATATYPE ("线路开始" ...); "" for an unknown code.
QString wrenDisplayName(const QByteArray& code);
/// The type of a record code, -1 when unknown.
int wrenTypeOfCode(const QByteArray& code);

/// Sight states of the conversion.
enum WrenSight : int {
    SIGHT_NORMAL = 0, SIGHT_BACK = 1, SIGHT_SINGLE_INTERMEDIATE = 2, SIGHT_SINGLE_STAKEOUT = 3,
    SIGHT_LINE = 4, SIGHT_LINE_INTERMEDIATE = 5, SIGHT_LINE_STAKEOUT = 6, SIGHT_LINE_ENDED = 7
};

/// One converted level line. Texts are the bytes as the level sent them.
struct WrenRecord {
    bool emitRecord = false;      ///< a record line is produced for this level line
    bool returnRun = false; ///< this line started a return run (forward-run renaming follows)
    int type = 0;
    QByteArray lineName;    ///< 4 characters
    QByteArray point;       ///< 8 characters
    QByteArray ident;       ///< 5 characters
    QByteArray unit;        ///< 3 characters, empty when none

    // Body, laid out per type (see FormatRecordLine).
    QByteArray v1, v2, v3;  ///< value texts of the three value blocks, trimmed
    QByteArray measCount;   ///< number of measurements (one character)
    int addKind = 0;        ///< 0 none, 1 time, 2 temperature
    QByteArray addInfo;     ///< additional information, 8 characters
    QByteArray method;      ///< LSTA: the method text, 5 characters
    bool lineAdjusted = false;
    QByteArray distance;    ///< LZH: distance of the station just completed, 14 characters
    QByteArray heightDiff;  ///< LZH: elevation minus the previous elevation record's, 14 characters
    int endType = 0;        ///< LSH: 1 closed, 0 open
    QByteArray stations;    ///< LDbDf: number of stations
    QByteArray grade;       ///< result records: levelling grade character
    QByteArray text;        ///< ADDN: the header text
};

/// Measuring methods by their index: "   BF" 0, " BFFB" 1, " BFBF" 2, " BBFF" 3, " FBBF" 4,
/// "  aBF" 5, "aBFFB" 6, "aBFBF" 7, "aBBFF" 8, "aFBBF" 9; anything else 10.
int wrenMethodIndex(const QByteArray& methodText);

/// The station computation of one line. Readings are kept in the order taken; a station
/// is evaluated when the reading counter reaches the readings of the method. The 'a'
/// methods take stations in pairs: the first in the plain order, the second mirrored.
struct WrenStationState {
    int method = 10;
    int counter = 0;
    double s[8] = {};          ///< staff readings (metres) in the order taken
    double d[8] = {};          ///< sight distances (metres)
    double elevation = 0;      ///< E: elevation the next station starts from (metres)
    double lastDistance = 0;   ///< distance of the station last completed (metres)
    bool distancePending = false;
    int completed = 0;         ///< stations completed since the line start

    void reset(int newMethod);
    /// Adds one backsight or foresight reading (metres); true when it completed a station.
    bool addReading(double staff, double dist);
};

/// State of one download's conversion; reset by each start-of-line header.
struct WrenConversionState {
    WrenStationState station;
    int sight = SIGHT_NORMAL;
    bool lineStarted = false;
    bool returnFlag1 = false;
    bool returnFlag2 = false;
    QByteArray returnLine;          ///< line number of the return run
    QHash<QByteArray, int> methodOfLine; ///< method of each line started, for its return run
    bool haveElevation = false;
    double lastElevation = 0;       ///< value of the previous elevation record (metres)
};

/// Fills `record` from one level line (no CR, no LF) and advances the state.
void ConvertLevelLine(WrenConversionState& state, WrenRecord& record, const QByteArray& line);
/// The record line of an emitted record, ending in CR LF.
QByteArray FormatRecordLine(const WrenRecord& record);
/// Rewrites the preceding forward run of `lineName` as forward-run records: walking
/// back from `before - 1`, the LSTA, LCON and LEND lines of that line become LFSTA,
/// LFCON and LFEND; the walk stops after the LSTA line. Returns the lines rewritten.
int RenameForwardRun(QList<QByteArray>& recordLines, int before, const QByteArray& lineName);

/// Converts the received text (CRs already removed) into record text: one record line
/// per emitted record, each ending in CR LF.
QByteArray ConvertWrenText(const QByteArray& received);

/// What the receive keeps of the bytes a level sent: every CR removed, and the text cut
/// before the first EOT found at a position above 0 (an EOT at position 0 is kept).
QByteArray cleanWrenReceived(const QByteArray& raw, bool* sawEnd = nullptr);

} // namespace kestrel
