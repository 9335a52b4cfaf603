#include "customers/customer_extras.h"

#include "customers/anniversaries.h"
#include "customers/customer.h"
#include "customers/documents.h"
#include "customers/picture_store.h"
#include "customers/registration.h"
#include "store/changelog.h"
#include "store/openers.h"

namespace qd {
namespace {

void logRemoval(store::Table* log, std::string_view code, std::string_view number,
                std::vector<std::string>& problems) {
    if (!log) return;
    try {
        appendChangeLog(*log, code, kLogDeleted, customerKey(number), "");
    } catch (const std::exception& e) {
        problems.push_back(e.what());
    }
}

}  // namespace

ExtrasRemoved removeCustomerExtras(const std::string& programLog, const std::string& dataFolder,
                                   std::string_view number, store::Table* log) {
    ExtrasRemoved out;
    try {
        store::Table slms;
        openTable(slms, TableId::Anniversaries, dataFolder, true);
        const AnniversariesDeleted a = deleteAllAnniversaries(dataFolder, slms, number, out.problems);
        out.anniversaries = a.deleted;
        out.anniversariesLocked = a.locked;
        if (a.locked > 0) out.problems.push_back(lockedAnniversariesText(a.locked));
    } catch (const std::exception& e) {
        out.problems.push_back(e.what());
    }
    if (out.anniversaries > 0) logRemoval(log, kLogAnniversaries, number, out.problems);

    try {
        store::Table sldoc;
        openTable(sldoc, TableId::Documents, dataFolder, true);
        const DocumentsDeleted d =
            deleteDocuments(sldoc, documentFolder(programLog, dataFolder), number, out.problems);
        out.documents = d.record;
        out.documentFiles = d.files;
    } catch (const std::exception& e) {
        out.problems.push_back(e.what());
    }
    if (out.documents) logRemoval(log, kLogDocuments, number, out.problems);

    try {
        store::Table asdoc;
        openBusinessRegs(asdoc, dataFolder, true, false);
        out.registration = deleteBusinessReg(asdoc, number);
    } catch (const std::exception& e) {
        out.problems.push_back(e.what());
    }
    if (out.registration) logRemoval(log, kLogRegistration, number, out.problems);

    try {
        out.picture = removeCustomerPicture(dataFolder, number);
    } catch (const std::exception& e) {
        out.problems.push_back(e.what());
    }
    if (out.picture) logRemoval(log, kLogPicture, number, out.problems);
    return out;
}

}  // namespace qd
