// Keeping the route fare table DRA.DBF: listing and searching routes, adding,
// changing and deleting them with their fares, each on request in both
// directions, and the sheet import of routes.
//
// What every caller may rely on:
//  - a route is one directed pair (origin, destination); the pair is unique,
//    compared as the whole padded key of tag DRA12 (the lookup's key, see
//    routes.h) with an exact seek, so "강남" never matches "강남역". Two PCs
//    adding the same route at once: one adds, the other is refused; a change
//    to new places asks for them under the table lock, so of two PCs
//    renaming to one route at once the second is refused;
//  - a place wider than DRA12 is refused, never cut (a cut place could name
//    another route); numbers must be whole numbers that fit their fields;
//  - a change or a deletion names the route as it was read; when another PC
//    changed or deleted it meanwhile nothing is written and the outcome says
//    so;
//  - "both directions": the route stored the other way (if any) gets the
//    same change, is deleted with it, or is added beside a new one. The
//    other direction is judged on its own: one already there is updated, a
//    missing one added; it never stops the route asked for;
//  - every write is made under the record's lock, committed, and goes into
//    the change log SLEVENT.DBF with the code "DRA".
#pragma once

#include "export/import_job.h"
#include "store/table.h"

#include <string>
#include <string_view>
#include <vector>

namespace qd {

struct RouteEntry {
    int recNo = 0;  // 0: not stored yet
    std::string DRA12, DRA22;  // origin, destination (trimmed)
    long long DRA03 = 0;       // km
    long long DRA04 = 0;       // minutes
    long long DRA05 = 0;       // fare
    std::string DRA06;         // kind
    std::string DRA07;         // note for the driver
};

// The live routes in route order (origin, then destination); with texts,
// only those whose origin holds originText and whose destination holds
// destinationText (bound values).
std::vector<RouteEntry> listRoutes(store::Table& dra, std::string_view originText = {},
                                   std::string_view destinationText = {});
// The live route stored exactly from origin to destination; recNo 0 when none.
RouteEntry findRouteEntry(store::Table& dra, std::string_view origin,
                          std::string_view destination);

enum class RouteWrite {
    Done,
    BlankPlace,   // origin or destination missing
    PlaceTooLong, // a place does not fit DRA12 / DRA22
    TextTooLong,  // the kind or the note does not fit
    BadText,      // a character the tables cannot store
    BadNumber,    // negative, or too large for its field
    RouteTaken,   // this route is already stored
    Changed,      // another PC changed the route since it was read
    Gone,         // another PC deleted it
};

// What happened to the route asked for and to the other direction.
struct RouteOutcome {
    RouteWrite result = RouteWrite::Done;
    enum class Other { NotAsked, Added, Changed, Deleted, Missing, Same };
    Other other = Other::NotAsked;
    bool done() const { return result == RouteWrite::Done; }
};

std::string routeWriteText(RouteWrite result);
// "반대방향 구간도 추가하였습니다." and the like; "" when nothing to say.
std::string routeOtherText(RouteOutcome::Other other);

// Adds r (r.recNo set on Done); with bothWays also the route the other way.
RouteOutcome addRouteEntry(store::Table& dra, store::Table* log, RouteEntry& r, bool bothWays);
// Writes after over the route read as before; with bothWays the route stored
// the other way round of before gets the same places (reversed) and values.
RouteOutcome changeRouteEntry(store::Table& dra, store::Table* log, const RouteEntry& before,
                              const RouteEntry& after, bool bothWays);
// Deletes the route read as before; with bothWays the other way too.
RouteOutcome deleteRouteEntry(store::Table& dra, store::Table* log, const RouteEntry& before,
                              bool bothWays);

// The sheet import of routes: columns A to G are origin, destination, km,
// minutes, fare, kind, note (the order of the route window's columns).
// "skip" leaves a stored route alone, "over" overwrites its values, "init"
// stores every row once (a route twice in the sheet: the second is a
// duplicate).
class RouteImporter : public sheet::RowImporter {
public:
    RouteImporter(store::Table& dra, store::Table* log) : dra_(dra), log_(log) {}
    store::Table& table() override { return dra_; }
    sheet::RowVerdict check(const std::vector<std::string>& cells) override;
    sheet::RowKind store(sheet::ImportMode mode, const std::vector<std::string>& cells) override;

private:
    store::Table& dra_;
    store::Table* log_;
};

}  // namespace qd
