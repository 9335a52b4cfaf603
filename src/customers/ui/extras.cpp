#include "customers/ui/extras.h"

#include "customers/ui/days.h"
#include "customers/ui/docs.h"
#include "customers/ui/saup.h"
#include "store/folders.h"

namespace qd::customers::ui {

ExtrasPlace resolvedPlace(const ExtrasPlace& place) {
    ExtrasPlace p = place;
    if (p.programFolder.empty()) p.programFolder = programFolder();
    if (p.dataFolder.empty()) p.dataFolder = dataFolderOf(p.programFolder);
    return p;
}

void openAnniversaries(QWidget* parent, const ExtrasPlace& place, const CustomerBrief& customer) {
    TFormSLDays w(place, customer, parent);
    if (w.start()) w.exec();
}

int openDocuments(QWidget* parent, const ExtrasPlace& place, const CustomerBrief& customer) {
    TFormSLDoc w(place, customer, parent);
    if (!w.start()) return 0;
    w.exec();
    return w.documents();
}

void openBusinessRegistration(QWidget* parent, const ExtrasPlace& place,
                              const CustomerBrief& customer) {
    TFormSLSaup w(place, customer, parent);
    if (w.start()) w.exec();
}

}  // namespace qd::customers::ui
