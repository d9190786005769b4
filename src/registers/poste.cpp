/*
 * Lists post offices of one country picked in a filter above the grid. Changing the filter closes
 * dbform->Poste, sets its Drzava parameter and reopens it. The form keeps dbizbira->Drzave in use,
 * which both the filter and the post-office edit form list. On showing, the filter is set to "SI"
 * when countries are loaded.
 */
#include "poste.h"

#include "app/dbfrm.h"
#include "app/dbizb.h"
#include "poste_vpis.h"

#include <QLabel>

TSPoste* SPoste = nullptr;

namespace {
// The filter row: the box starts at y 6 and is 21 high, so the grid starts at 31.
constexpr int filterHeight = 31; // the grid starts under the filter
} // namespace

TSPoste::TSPoste(QWidget* parent) : ui::ListForm(parent)
{
    setObjectName(QStringLiteral("SPoste"));
    setWindowTitle(QStringLiteral("Trivelnik - POŠTE"));
    setFormVariable(SPoste);

    Label1 = new QLabel(QStringLiteral("Država :"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 6, 50, 21);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cxLookupComboBox1 = new ui::LookupComboBox(this);
    cxLookupComboBox1->setObjectName(QStringLiteral("cxLookupComboBox1"));
    cxLookupComboBox1->setGeometry(62, 6, 250, 21);
    // The grid fills the height below the filter, as the form is sized at this point.
    cxGrid1->setGeometry(0, filterHeight, cxGrid1->width(), height() - filterHeight);

    // The post offices with whatever country the dataset's parameter holds (none at the first
    // opening in a run), then the countries of the filter.
    setRegister(dbform->PosteSrc, {
                                      {QStringLiteral("POSTNA"), QStringLiteral("Poštna št.")},
                                      {QStringLiteral("KRAJ"), QStringLiteral("Kraj")},
                                  });
    // Keeps the countries open for the filter and for the edit form's country box.
    useDataSet(dbizbira->Drzave);
    cxLookupComboBox1->setListSource(dbizbira->DrzaveSrc, QStringLiteral("KODA2"), QStringLiteral("NAZIV"));
    connect(cxLookupComboBox1, &ui::LookupComboBox::valueChanged, this,
            &TSPoste::cxLookupComboBox1PropertiesChange);
    setTabOrder(cxLookupComboBox1, cxGrid1DBTableView1);
}

QDialog* TSPoste::createEditForm()
{
    return SPoste_vpis = new TSPoste_vpis(this);
}

void TSPoste::FormShow()
{
    // With no countries loaded, the filter is left alone and the list keeps whatever country the
    // parameter last held.
    if (!dbizbira->Drzave->isEmpty())
        cxLookupComboBox1->setValue(QStringLiteral("SI"));
}

void TSPoste::cxLookupComboBox1PropertiesChange()
{
    db::Query* poste = dbform->Poste;
    // The query is closed before its parameter changes and reopened after it, so the grid reads
    // the new country.
    poste->close();
    const QVariant country = cxLookupComboBox1->value();
    // A cleared filter sends an empty string; a value such as "HR" is sent as "HR".
    poste->paramByName(QStringLiteral("Drzava")).setValue(country.isNull() ? QString() : country.toString());
    poste->open();
}
