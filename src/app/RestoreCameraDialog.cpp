/*
 * Builds a form with a device box and a kept-copy box; each change of device asks the copiesOf
 * callback for that host's copies and refills the second box, newest first. Each device item
 * carries its row in devices as data, which deviceRow returns, and each copy item carries its raw
 * name, which copy returns while the box shows copyCaption's text. Restore stays disabled while
 * the chosen device has no copy.
 */
#include "app/RestoreCameraDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>

RestoreCameraDialog::RestoreCameraDialog(
    QWidget* parent, const QStringList& devices, int current, std::function<QStringList(const QString& host)> copiesOf)
    : QDialog(parent)
    , m_copiesOf(std::move(copiesOf))
{
    setObjectName(QStringLiteral("RestoreCameraDialog"));
    setWindowTitle(QStringLiteral("Restore camera"));
    auto* form = new QFormLayout(this);
    cboDevice = new QComboBox(this);
    cboDevice->setObjectName(QStringLiteral("cboDevice"));
    cboCopy = new QComboBox(this);
    cboCopy->setObjectName(QStringLiteral("cboCopy"));
    for (int row = 0; row < devices.size(); ++row)
        cboDevice->addItem(devices[row], row);
    if (current >= 0)
        cboDevice->setCurrentIndex(current);
    form->addRow(QStringLiteral("Device:"), cboDevice);
    form->addRow(QStringLiteral("Kept copy:"), cboCopy);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Restore..."));
    form->addRow(m_buttons);
    connect(cboDevice, &QComboBox::currentIndexChanged, this, &RestoreCameraDialog::fillCopies);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The connection above is made after the first device is chosen, so the first fill is done
    // here by hand.
    fillCopies();
}

void RestoreCameraDialog::fillCopies()
{
    cboCopy->clear();
    const QStringList copies = m_copiesOf(cboDevice->currentText());
    // Newest first: the one a restore most often wants.
    for (auto it = copies.crbegin(); it != copies.crend(); ++it)
        cboCopy->addItem(copyCaption(*it), *it);
    // The placeholder carries no data, so copy() then returns an empty name.
    if (copies.isEmpty())
        cboCopy->addItem(QStringLiteral("(no kept copy)"));
    cboCopy->setEnabled(!copies.isEmpty());
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!copies.isEmpty());
}

int RestoreCameraDialog::deviceRow() const
{
    return cboDevice->currentData().toInt();
}

QString RestoreCameraDialog::copy() const
{
    return cboCopy->currentData().toString();
}

QString RestoreCameraDialog::copyCaption(const QString& name)
{
    // Fixed positions: characters 0-3, 4-5 and 6-7 are joined by dashes, character 8 is skipped,
    // then 9-10, 11-12 and 13-14 are joined by colons; anything from position 16 on is shown in
    // parentheses.
    QString text = name.left(4) + u'-' + name.mid(4, 2) + u'-' + name.mid(6, 2) + u' ' + name.mid(9, 2) + u':'
        + name.mid(11, 2) + u':' + name.mid(13, 2);
    if (name.size() > 15)
        text += QStringLiteral(" (") + name.mid(16) + u')';
    return text;
}
