#include "customers/ui/extras.h"

#include "customers/ui/days.h"
#include "customers/ui/docs.h"
#include "customers/ui/image.h"
#include "customers/ui/saup.h"
#include "store/folders.h"
#include "store/ui/buttons.h"
#include "store/text.h"
#include "store/ui/messages.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPointer>
#include <QPushButton>

namespace qd::customers::ui {

ExtrasPlace resolvedPlace(const ExtrasPlace& place) {
    ExtrasPlace p = place;
    if (p.programFolder.empty()) p.programFolder = programFolder();
    if (p.dataFolder.empty()) p.dataFolder = dataFolderOf(p.programFolder);
    return p;
}

bool customerReady(QWidget* parent, const CustomerBrief& customer) {
    if (!isBlank(customer.number)) return true;
    qd::ui::inform(QStringLiteral("고객번호가 없습니다. 고객을 먼저 저장하십시오."), parent);
    return false;
}

void addSaveCancelRow(QDialog* dialog, QBoxLayout* layout, QPushButton*& save,
                      QPushButton*& cancel) {
    auto* row = new QHBoxLayout;
    save = qd::ui::namedButton(dialog, "BitBtnSave", QStringLiteral("자료저장[F12]"));
    cancel = qd::ui::namedButton(dialog, "BitBtnCancel", QStringLiteral("저장취소[Esc]"));
    row->addStretch();
    row->addWidget(save);
    row->addWidget(cancel);
    layout->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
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

void openPicture(QWidget* parent, const ExtrasPlace& place, const CustomerBrief& customer) {
    TFormSLImage w(place, parent);
    if (w.showCustomer(customer)) w.exec();
}

TFormSLImage* showSharedPicture(const ExtrasPlace& place, const CustomerBrief& customer) {
    static QPointer<TFormSLImage> shared;
    if (!shared) {
        shared = new TFormSLImage(place);
        shared->setWindowFlag(Qt::WindowStaysOnTopHint);
        shared->setModal(false);
    } else if (shared->isVisible() && shared->hasNewPicture() &&
               trim(shared->customer().number) != trim(customer.number) &&
               qd::ui::ask(QString::fromStdString("바뀐 그림을 저장하겠습니까?\r\r" +
                                                  trim(shared->customer().name)),
                           shared)) {
        shared->save();
    }
    const bool sameShown = shared->isVisible() && shared->hasNewPicture() &&
                           trim(shared->customer().number) == trim(customer.number);
    if (!sameShown) {
        shared->setPlace(place);
        if (!shared->showCustomer(customer)) return nullptr;
    }
    shared->show();
    shared->raise();
    return shared;
}

namespace {
PhrasePick& pickHolder() {
    static PhrasePick pick;
    return pick;
}
}  // namespace

void setPhrasePick(PhrasePick pick) { pickHolder() = std::move(pick); }
const PhrasePick& phrasePick() { return pickHolder(); }

}  // namespace qd::customers::ui
