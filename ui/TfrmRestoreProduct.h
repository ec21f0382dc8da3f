#pragma once
#include "device/account/RestoreChoice.h"
#include "device/scan/DeviceEntry.h"

#include <QDialog>

#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

// Asks which of the family's products a device whose product id was erased
// is, before the restore gives it that id back: the nine product ids, each
// with the descriptions its devices were listed with in this run, the
// serial number as the device would then show it, and a mark on those a
// family device with the same description was listed as.  Its columns are
// as wide as their texts, some of them wrapping their words on a narrow
// screen.  Where exactly one fits, it is chosen in advance; the user still
// restores.  "Отмена" is the default button, so Enter and Escape cancel;
// "Восстановить", enabled once a product is chosen, accepts.
class TfrmRestoreProduct : public QDialog {
    Q_OBJECT

public:
    // `choices`: the account's (DeviceAccount::RestoreChoices) for `device`.
    // `tied`: whether anything of this run ties the device to the family
    // (DeviceAccount::TiedToFamily); the question says so where nothing does.
    TfrmRestoreProduct(const DeviceEntry& device, const std::vector<RestoreChoice>& choices,
                       QWidget* parent = nullptr, bool tied = true);

    // The product chosen; none while no row is.
    std::optional<std::uint16_t> ChosenProduct() const;

    QLabel* lblQuestion;
    // Shown only where nothing ties the device to the family.
    QLabel* lblUntied;
    QTreeWidget* lvProducts; // a row per product id, in the choices' order
    QPushButton* btnRestore;
    QPushButton* btnCancel;

private:
    std::vector<RestoreChoice> FChoices;
};
