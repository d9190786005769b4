// The entry form as the user meets it: its window, editors, colours and tab order, the IBAN and
// reference checks on leaving an editor, the reference masks that follow the model, and the nine
// pickers.

#include "EntryFixture.h"

#include "common/reference.h"
#include "platform/ui/DBCurrencyEdit.h"
#include "platform/ui/DBDateEdit.h"

#include <QCheckBox>
#include <set>
#include <tuple>

namespace entry {
namespace {

using FormTest = EntryFormTest;

// Checks the form as newOrder opens it: fixed title and size, no close button or system menu,
// focus on the payer IBAN editor cxDBMaskEdit2, the two panel colours and side captions, exactly
// which editors are yellow, the legend and button texts, bold labels, and Escape closing the form.
TEST_F(FormTest, OpensOnThePayerIbanWithItsPanelsColoursAndLegend)
{
    newOrder([](TDObrazci_vpis* form) {
        EXPECT_EQ(form->windowTitle(), "Trivelnik - OBRAZEC");
        EXPECT_EQ(form->size(), QSize(456, 546));
        EXPECT_EQ(form->minimumSize(), form->maximumSize()); // not resizable
        EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowSystemMenuHint));
        EXPECT_EQ(form->focusWidget(), form->cxDBMaskEdit2);

        EXPECT_EQ(form->Placnik->palette().color(QPalette::Window), QColor(255, 186, 166));
        EXPECT_EQ(form->Prejemnik->palette().color(QPalette::Window), QColor(254, 244, 211));
        // The payer panel must lie above the recipient panel, judged by their y positions in the
        // form.
        EXPECT_LT(form->Placnik->y(), form->Prejemnik->y());
        // Both side captions are checked the same way: their text, bold weight, the same red
        // WindowText colour, and a shape taller than wide.
        for (auto [caption, text] : {std::pair{form->cxLabel1, "PLAČNIK"}, {form->cxLabel2, "PREJEMNIK"}}) {
            EXPECT_EQ(caption->text(), text);
            EXPECT_TRUE(caption->font().bold());
            EXPECT_EQ(caption->palette().color(QPalette::WindowText), QColor(255, 89, 89));
            EXPECT_GT(caption->height(), caption->width()); // written upwards along the left edge
        }

        // exactly the sixteen editors of the QR columns are yellow
        const std::set<QString> qr = {"PLACNIK_NAZIV",
                                      "PLACNIK_NASLOV",
                                      "PLACNIK_POSTNA",
                                      "PLACNIK_KRAJ",
                                      "NAMEN_KODA",
                                      "NAMEN",
                                      "ZNESEK",
                                      "DATUM_PLACILA",
                                      "PREJEMNIK_IBAN",
                                      "PREJEMNIK_REFERENCA_MODEL",
                                      "PREJEMNIK_REFERENCA",
                                      "PREJEMNIK_NAZIV",
                                      "PREJEMNIK_NASLOV",
                                      "PREJEMNIK_POSTNA",
                                      "PREJEMNIK_KRAJ",
                                      "PREJEMNIK_DRZAVA"};
        // yellow gets the field name of each editor whose Base colour is pure yellow; all gets the
        // field of every LineEdit, so both the count of bound columns and the yellow set can be
        // compared.
        std::set<QString> yellow, all;
        // Each LineEdit child is tried against the five data-bound editor kinds in turn, and the
        // first cast that succeeds gives the field name from its link; an editor of none of these
        // kinds leaves field empty, and that empty name still goes into all.
        for (ui::LineEdit* e : form->findChildren<ui::LineEdit*>()) {
            QString field;
            if (auto* t = qobject_cast<ui::DBTextEdit*>(e))
                field = t->link().fieldName();
            else if (auto* m = qobject_cast<ui::DBMaskEdit*>(e))
                field = m->link().fieldName();
            else if (auto* d = qobject_cast<ui::DBDateEdit*>(e))
                field = d->link().fieldName();
            else if (auto* b = qobject_cast<ui::DBButtonEdit*>(e))
                field = b->link().fieldName();
            else if (auto* c = qobject_cast<ui::DBCurrencyEdit*>(e))
                field = c->link().fieldName();
            // all is a set, so two editors bound to one column would count once and the expected
            // total counts distinct names.
            all.insert(field);
            if (e->palette().color(QPalette::Base) == QColor(255, 255, 0))
                yellow.insert(field);
        }
        // Twenty distinct names across the form's editors, sixteen of which must be the yellow QR
        // set below.
        EXPECT_EQ(all.size(), 20u);
        EXPECT_EQ(yellow, qr);
        // Shape1 is a 13×13 swatch painted the same yellow as the QR editors, with the legend text
        // naming what the colour means.
        EXPECT_EQ(form->Shape1->size(), QSize(13, 13));
        EXPECT_EQ(form->Shape1->palette().color(QPalette::Window), QColor(255, 255, 0));
        EXPECT_EQ(form->legend->text(), "Obvezna polja za QR kodo");
        EXPECT_EQ(form->cxButton2->text(), "Potrdi");
        EXPECT_EQ(form->cxButton1->text(), "Prekliči");

        // every field label is bold
        QStringList labels;
        // Every QLabel except the legend and the two side captions counts as a field label;
        // checkbox texts are added so the list covers the labels of both panels, which is why
        // "IBAN", "Ime", "Kraj", "Naslov", "Poštna št." and "Referenca" each appear twice.
        for (QLabel* l : form->findChildren<QLabel*>())
            if (l != form->legend && l != form->cxLabel1 && l != form->cxLabel2) {
                labels << l->text();
                EXPECT_TRUE(l->font().bold()) << l->text().toStdString();
            }
        for (QCheckBox* box : form->findChildren<QCheckBox*>()) {
            labels << box->text();
            EXPECT_TRUE(box->font().bold());
        }
        // Sorting makes the comparison independent of the order findChildren returns.
        labels.sort();
        EXPECT_EQ(labels, QStringList({"BIC banka prejemnika",
                                       "Datum valute",
                                       "Država",
                                       "Dvig",
                                       "IBAN",
                                       "IBAN",
                                       "Ime",
                                       "Ime",
                                       "Izjava",
                                       "Koda namena",
                                       "Kraj",
                                       "Kraj",
                                       "Namen",
                                       "Naslov",
                                       "Naslov",
                                       "Nujno",
                                       "Polog",
                                       "Poštna št.",
                                       "Poštna št.",
                                       "Referenca",
                                       "Referenca",
                                       "Znesek"}));

        // Escape leaves the form as "Prekliči"
        QTest::keyClick(form->cxDBMaskEdit2, Qt::Key_Escape);
        // Escape sent to the focused payer IBAN editor must hide the form.
        EXPECT_FALSE(form->isVisible());
    });
}

// From the payer IBAN editor, twenty-six Tab presses must visit the editors in panel order, then
// "Potrdi" (cxButton2) and "Prekliči" (cxButton1), and wrap back to the payer IBAN editor as the
// twenty-seventh entry.
TEST_F(FormTest, TabGoesThroughThePayerThenTheRecipientThenTheButtons)
{
    newOrder([](TDObrazci_vpis* form) {
        const QStringList expected = {
            "cxDBMaskEdit2",   "cxDBCheckBox1",   "cxDBCheckBox2",     "cxDBCheckBox3",   "cxDBMaskEdit3",
            "cxDBMaskEdit4",   "cxDBButtonEdit1", "cxDBTextEdit4",     "cxDBButtonEdit2", "cxDBButtonEdit3",
            "cxDBButtonEdit4", "cxDBButtonEdit5", "cxDBCurrencyEdit1", "cxDBDateEdit1",   "cxDBTextEdit5",
            "cxDBCheckBox4",   "cxDBMaskEdit1",   "cxDBMaskEdit5",     "cxDBMaskEdit6",   "cxDBButtonEdit6",
            "cxDBTextEdit9",   "cxDBButtonEdit7", "cxDBButtonEdit8",   "cxDBButtonEdit9", "cxButton2",
            "cxButton1",       "cxDBMaskEdit2"};
        focus(form->cxDBMaskEdit2);
        QStringList visited = {form->focusWidget()->objectName()};
        for (int i = 1; i < expected.size(); ++i) {
            // Each Tab goes to whichever widget holds focus at that moment, so the walk follows
            // the form's own focus chain rather than a list the test chooses.
            QTest::keyClick(form->focusWidget(), Qt::Key_Tab);
            visited << form->focusWidget()->objectName();
        }
        EXPECT_EQ(visited, expected);
        // Calls the "Prekliči" handler directly so nothing of the new order is kept.
        form->cxButton1Click();
    });
    EXPECT_TRUE(messages.isEmpty()); // empty IBANs and references pass their checks
}

// Typing past an editor's limit keeps only the first characters: 33 for names, addresses and
// places, 42 for the purpose, 8 for the BIC; the BIC, the purpose code and both reference models
// are also upper-cased.
TEST_F(FormTest, TypingFollowsTheLengthLimitsAndCapitals)
{
    // long50 is "abcdefghij" repeated five times, so left(33) is three full repeats plus "abc",
    // and left(8).toUpper() is "ABCDEFGH".
    const QString long50 = QString("abcdefghij").repeated(5);
    newOrder([&](TDObrazci_vpis* form) {
        struct Case
        {
            QLineEdit* editor;
            const char* column;
            QString typed;
            QString stored;
        };
        const Case cases[] = {
            {form->cxDBButtonEdit1, "PLACNIK_NAZIV", long50, long50.left(33)},
            {form->cxDBTextEdit4, "PLACNIK_NASLOV", long50, long50.left(33)},
            {form->cxDBButtonEdit3, "PLACNIK_KRAJ", long50, long50.left(33)},
            {form->cxDBButtonEdit5, "NAMEN", long50, long50.left(42)},
            {form->cxDBButtonEdit4, "NAMEN_KODA", "gdsv", "GDSV"},
            {form->cxDBTextEdit5, "PREJEMNIK_BIC", long50, long50.left(8).toUpper()},
            {form->cxDBButtonEdit6, "PREJEMNIK_NAZIV", long50, long50.left(33)},
            {form->cxDBTextEdit9, "PREJEMNIK_NASLOV", long50, long50.left(33)},
            {form->cxDBButtonEdit9, "PREJEMNIK_KRAJ", long50, long50.left(33)},
            {form->cxDBMaskEdit3, "PLACNIK_REFERENCA_MODEL", "si12", "SI12"},
            {form->cxDBMaskEdit5, "PREJEMNIK_REFERENCA_MODEL", "rf", "RF"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.column);
            // keyClicks sends one key event per character, so the text passes the editor's own
            // limit and case rule rather than being set directly.
            QTest::keyClicks(c.editor, c.typed);
            // The bound column and the editor text must both hold the cut value, so the limit
            // holds in the record as well as on screen.
            EXPECT_EQ(column(c.column), c.stored);
            EXPECT_EQ(c.editor->text(), c.stored);
        }
        form->cxButton1Click();
    });
}

// --- the IBAN check --------------------------------------------------------------------------------

TEST_F(FormTest, LeavingAnIbanThatFailsItsCheckWarnsAndKeepsItAsTyped)
{
    // typed is what the user enters, stored the expected column value after leaving, and warned
    // whether "IBAN ni pravilen!" must appear.
    struct Case
    {
        const char* typed;
        const char* stored;
        bool warned;
    };
    // Input is upper-cased and grouped in fours, e.g. "si56191000000123438" is stored as "SI56
    // 1910 0000 0123 438"; a warned IBAN is kept in the same grouped form, and an empty one passes
    // without a message.
    const Case cases[] = {
        {"", "", false},
        {"si56191000000123438", "SI56 1910 0000 0123 438", false},
        {"SI56191000000123439", "SI56 1910 0000 0123 439", true}, // wrong check digits
        {"SI561910", "SI56 1910", true},                          // not complete
        {"XX56191000000123438", "XX56 1910 0000 0123 438", true}, // no such country
    };
    newOrder([&](TDObrazci_vpis* form) {
        // The same cases run on the payer IBAN editor and then on the recipient IBAN editor, each
        // against its own column.
        for (auto [editor, field] : {std::pair{form->cxDBMaskEdit2, "PLACNIK_IBAN"},
                                     std::pair{form->cxDBMaskEdit1, "PREJEMNIK_IBAN"}}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(field) + " " + c.typed);
                // Messages are cleared before each case, so each expectation sees only what
                // leaving that editor produced.
                messages.clear();
                typeInto(editor, c.typed);
                tabOut(editor);
                EXPECT_EQ(messages, c.warned ? QStringList{"IBAN ni pravilen!"} : QStringList());
                EXPECT_EQ(column(field), c.stored);
                // A warning does not keep the focus in the IBAN editor.
                EXPECT_NE(form->focusWidget(), editor); // the focus moved on
            }
            // pressing the ellipsis of another editor leaves the IBAN editor too
            messages.clear();
            // An incomplete IBAN left by pressing the purpose picker's ellipsis must warn just as
            // leaving by Tab does; pickFrom gets no field and no row, as in the picker test below
            // where that closes the list without a pick.
            typeInto(editor, "SI561910");
            pickFrom(form->cxDBButtonEdit5->button(), nullptr, nullptr);
            EXPECT_EQ(messages, QStringList{"IBAN ni pravilen!"});
        }
        form->cxButton1Click();
    });
}

// --- the reference masks and check ------------------------------------------------------------------

TEST_F(FormTest, LeavingAReferenceCompletesItsCheckDigitsOrMarksThePairRed)
{
    // long21 has 21 characters, so with two RF check digits in front it becomes 23, one more than
    // the 22 the RF mask admits, and stays marked invalid.
    const QString long21 = "ABCDEFGHIJ1234567890K";
    struct Case
    {
        const char* model;
        QString typed;
        QString stored;
        bool valid;
    };
    // Under SI12 one check digit is appended unless the text is already valid or has 13 digits,
    // e.g. "12345" becomes "123455" and "" becomes "0"; under RF two check digits go in front,
    // zero-padded to two places, e.g. "" becomes "04"; other models or no model leave the text as
    // typed, and only the empty text with no model counts as valid.
    const Case cases[] = {
        {"SI12", "", "0", true},                           // the check digit of the empty text
        {"SI12", "12345", "123455", true},                 // completed
        {"SI12", "123455", "123455", true},                // already valid
        {"SI12", "1234567890121", "1234567890121", false}, // 13 digits: no completion
        {"RF", "", "04", true},
        {"RF", "539007547034", "18539007547034", true},
        {"RF", long21, QString::number(ComputeRfCheckDigits(long21)).rightJustified(2, '0') + long21,
         false},                     // completed once, and still too long
        {"SI05", "12", "12", false}, // no completion under other models
        {"", "12", "12", false},
        {"", "", "", true},
    };
    newOrder([&](TDObrazci_vpis* form) {
        const struct
        {
            ui::DBMaskEdit* model;
            ui::DBMaskEdit* reference;
            const char* column;
        } pairs[] = {{form->cxDBMaskEdit3, form->cxDBMaskEdit4, "PLACNIK_REFERENCA"},
                     {form->cxDBMaskEdit5, form->cxDBMaskEdit6, "PREJEMNIK_REFERENCA"}};
        // Each case runs on the payer pair and then on the recipient pair, retyping both the model
        // and the reference every time.
        for (const auto& pair : pairs) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(pair.column) + " " + c.model + " " + c.typed.toStdString());
                typeInto(pair.model, c.model);
                typeInto(pair.reference, c.typed);
                tabOut(pair.reference);
                EXPECT_EQ(column(pair.column), c.stored);
                EXPECT_EQ(pair.reference->text(), c.stored);
                // Validity shows on both editors of the pair: the application's WindowText colour
                // and normal weight when valid, red and bold when not.
                for (ui::DBMaskEdit* e : {pair.model, pair.reference}) {
                    EXPECT_EQ(e->palette().color(QPalette::Text),
                              c.valid ? QApplication::palette().color(QPalette::WindowText)
                                      : QColor(255, 0, 0));
                    EXPECT_EQ(e->font().bold(), !c.valid);
                }
            }
        }
        form->cxButton1Click();
    });
    // An invalid reference is marked only by colour and weight, never by a message.
    EXPECT_TRUE(messages.isEmpty());
}

// A reference that one check digit cannot make valid is left as it is, not filled up with digits.
TEST_F(FormTest, AnSI12ReferenceWithADashIsMarkedAndLeftAsItIs)
{
    // The order goes in by SQL so the SI12 reference can hold a dash the mask would refuse from
    // the keyboard; refresh makes the dataset see the new row before editOrder opens it.
    exec("insert into DOBRAZCI (ID, DATE_CREATE, PLACNIK_REFERENCA_MODEL, PLACNIK_REFERENCA) values"
         " (gen_id(DOBRAZCI_ID_GEN, 1), current_timestamp, 'SI12', '12-34')");
    dbform->Obrazci->refresh();
    editOrder([&](TDObrazci_vpis* form) {
        EXPECT_EQ(form->cxDBMaskEdit4->text(), "12-34"); // shown as stored
        // The SI12 mask takes at most 13 digits, yet the stored text with its dash is shown
        // unchanged.
        EXPECT_EQ(form->cxDBMaskEdit4->regExpMask(), "[0-9]{0,13}");
        // Leaving adds no check digit to "12-34": the column keeps it as stored and the editor
        // turns bold as invalid.
        tabOut(form->cxDBMaskEdit4);
        EXPECT_EQ(column("PLACNIK_REFERENCA"), "12-34");
        EXPECT_TRUE(form->cxDBMaskEdit4->font().bold());
        form->cxButton1Click();
    });
}

// Under SI12 the reference keeps digits only, up to 13; under SI00 it keeps letters, digits and
// dashes, upper-cased, up to 22.
TEST_F(FormTest, TheModelChoosesWhatTheReferenceTakes)
{
    newOrder([&](TDObrazci_vpis* form) {
        for (auto [model, reference] : {std::pair{form->cxDBMaskEdit3, form->cxDBMaskEdit4},
                                        std::pair{form->cxDBMaskEdit5, form->cxDBMaskEdit6}}) {
            const QString column = reference->link().fieldName();
            SCOPED_TRACE(column.toStdString());
            typeInto(model, "si12");
            EXPECT_EQ(model->text(), "SI12");
            EXPECT_EQ(model->link().text(), "SI12");
            typeInto(reference, "12a-45678901234567");
            // "12a-45678901234567" loses its letter and dash, leaving 16 digits, and the first 13
            // are "1245678901234".
            EXPECT_EQ(dbform->Obrazci->fieldByName(column).asString(), "1245678901234"); // 13 digits
            typeInto(model, "si00");
            typeInto(reference, "ab-c1234567890123456789xyz");
            // "ab-c1234567890123456789xyz" is upper-cased, and its first 22 characters are "AB-C"
            // plus 18 digits, so "XYZ" and the last digits are dropped.
            EXPECT_EQ(dbform->Obrazci->fieldByName(column).asString(), "AB-C123456789012345678"); // 22
            // a changed model leaves the reference as it is
            typeInto(model, "SI12");
            // Setting the model back to SI12 does not re-mask the 22-character reference already
            // stored.
            EXPECT_EQ(dbform->Obrazci->fieldByName(column).asString(), "AB-C123456789012345678");
        }
        form->cxButton1Click();
    });
}

// Stored references that break their model's mask, with spaces and lower case, are shown as stored
// while the editor still carries the mask of its model: the 22-character alphanumeric one for RF
// and the 13-digit one for SI12.
TEST_F(FormTest, AStoredReferenceShowsUnchangedUnderTheMaskOfItsModel)
{
    exec("insert into DOBRAZCI (ID, DATE_CREATE, PLACNIK_REFERENCA_MODEL, PLACNIK_REFERENCA,"
         " PREJEMNIK_REFERENCA_MODEL, PREJEMNIK_REFERENCA) values (gen_id(DOBRAZCI_ID_GEN, 1),"
         " current_timestamp, 'RF', 'RF-ab 12', 'SI12', 'abc 99-1')");
    dbform->Obrazci->refresh();
    editOrder([](TDObrazci_vpis* form) {
        EXPECT_EQ(form->cxDBMaskEdit4->text(), "RF-ab 12");
        EXPECT_EQ(form->cxDBMaskEdit4->regExpMask(), "[A-Za-z0-9\\-]{0,22}");
        EXPECT_EQ(form->cxDBMaskEdit6->text(), "abc 99-1");
        EXPECT_EQ(form->cxDBMaskEdit6->regExpMask(), "[0-9]{0,13}");
        EXPECT_FALSE(form->cxDBMaskEdit4->font().bold()); // no check before the editor is left
        form->cxButton1Click();
    });
}

// --- the pickers -----------------------------------------------------------------------------------

TEST_F(FormTest, APartnerPickFillsOnlyItsOwnPartysColumns)
{
    // A partner picked for the payer fills the seven payer columns and leaves the typed recipient
    // name, BIC and empty recipient IBAN alone; picked for the recipient it fills nine recipient
    // columns, country and BIC included.
    newOrder([&](TDObrazci_vpis* form) {
        typeInto(form->cxDBButtonEdit6, "Prejemnik");
        typeInto(form->cxDBTextEdit5, "BIC");
        pickFrom(form->cxDBButtonEdit1->button(), "NAZIV", "Kovač d.o.o.");
        const char* payer[][2] = {{"PLACNIK_NAZIV", "Kovač d.o.o."},
                                  {"PLACNIK_NASLOV", "Glavna 1"},
                                  {"PLACNIK_POSTNA", "9999"},
                                  {"PLACNIK_KRAJ", "Nikjer"},
                                  {"PLACNIK_IBAN", "SI56 1910 0000 0123 438"},
                                  {"PLACNIK_REFERENCA_MODEL", "SI12"},
                                  {"PLACNIK_REFERENCA", "123455"}};
        for (auto [field, value] : payer)
            EXPECT_EQ(column(field), value) << field;
        EXPECT_EQ(form->cxDBButtonEdit1->text(), "Kovač d.o.o.");
        EXPECT_EQ(form->cxDBMaskEdit4->text(), "123455");
        EXPECT_EQ(column("PREJEMNIK_NAZIV"), "Prejemnik");
        EXPECT_EQ(column("PREJEMNIK_BIC"), "BIC");
        EXPECT_EQ(column("PREJEMNIK_IBAN"), "");

        pickFrom(form->cxDBButtonEdit6->button(), "NAZIV", "Kovač d.o.o.");
        const char* recipient[][2] = {{"PREJEMNIK_NAZIV", "Kovač d.o.o."},
                                      {"PREJEMNIK_NASLOV", "Glavna 1"},
                                      {"PREJEMNIK_POSTNA", "9999"},
                                      {"PREJEMNIK_KRAJ", "Nikjer"},
                                      {"PREJEMNIK_DRZAVA", "HR"},
                                      {"PREJEMNIK_IBAN", "SI56 1910 0000 0123 438"},
                                      {"PREJEMNIK_REFERENCA_MODEL", "SI12"},
                                      {"PREJEMNIK_BIC", "LJBASI2X"},
                                      {"PREJEMNIK_REFERENCA", "123455"}};
        for (auto [field, value] : recipient)
            EXPECT_EQ(column(field), value) << field;
        // The recipient IBAN editor shows the picked IBAN in the same grouped form as its column.
        EXPECT_EQ(form->cxDBMaskEdit1->text(), "SI56 1910 0000 0123 438");
        form->cxButton1Click();
    });
}

// What a picker brings passes the checks and limits of what is typed: a partner's IBAN and reference
// are checked and marked, and a text longer than its editor allows is cut to that limit.
TEST_F(FormTest, PickedValuesAreCheckedAndCutAsTypedOnes)
{
    // A second partner whose IBAN ends in 439, the wrong check digits of the IBAN test, and whose
    // reference model is SI05, so picking it must warn and mark the reference pair.
    exec("insert into SPARTNERJI (ID, NAZIV, NASLOV, POSTNA, KRAJ, DRZAVA, RACUN, SKLIC, SWIFT, PREFIX_SKLIC)"
         " values (2, 'Napačni d.o.o.', 'Stranska 2', '1000', 'Ljubljana', 'SI', 'SI56 1910 0000 0123 439',"
         " '123456', 'LJBASI2X', 'SI05')");
    // The purpose text is longer than the 42 characters the purpose editor keeps.
    const QString longPurpose = "Plačilo po pogodbi št. 2024/117 za vzdrževanje računalniške opreme";
    exec("insert into SNAMENI (ID, TEKST) values (2, '" + longPurpose + "')");
    newOrder([&](TDObrazci_vpis* form) {
        // Each partner picker is tried with its own model and reference editors: first the
        // payer's, then the recipient's.
        for (auto [button, model, reference] :
             {std::tuple{form->cxDBButtonEdit1, form->cxDBMaskEdit3, form->cxDBMaskEdit4},
              std::tuple{form->cxDBButtonEdit6, form->cxDBMaskEdit5, form->cxDBMaskEdit6}}) {
            SCOPED_TRACE(button->objectName().toStdString());
            messages.clear();
            pickFrom(button->button(), "NAZIV", "Napačni d.o.o.");
            EXPECT_EQ(messages, QStringList{"IBAN ni pravilen!"});
            // SI05 adds no check digit, so the reference stays "123456" and the pair is bold as
            // invalid.
            EXPECT_EQ(reference->text(), "123456"); // SI05 completes nothing
            EXPECT_TRUE(model->font().bold());
            EXPECT_TRUE(reference->font().bold());

            messages.clear();
            // Picking the partner with a valid IBAN and reference afterwards shows no message and
            // clears the bold marks.
            pickFrom(button->button(), "NAZIV", "Kovač d.o.o.");
            EXPECT_TRUE(messages.isEmpty());
            EXPECT_FALSE(model->font().bold());
            EXPECT_FALSE(reference->font().bold());
        }
        // The picked purpose is cut to 42 characters in the column and the editor, as typed text
        // is.
        pickFrom(form->cxDBButtonEdit5->button(), "TEKST", longPurpose.toUtf8().constData());
        EXPECT_EQ(column("NAMEN"), longPurpose.left(42));
        EXPECT_EQ(form->cxDBButtonEdit5->text(), longPurpose.left(42));
        form->cxButton1Click();
    });
}

// For each of the seven pickers other than the two partner ones, closing the list with "Zapri"
// leaves its columns untouched, and choosing a row fills them.
TEST_F(FormTest, EveryPickerFillsItsColumnsAndAClosedListChangesNothing)
{
    newOrder([&](TDObrazci_vpis* form) {
        struct Case
        {
            ui::DBButtonEdit* button;
            const char* listField;
            const char* row;
            std::vector<std::pair<const char*, const char*>> filled;
        };
        const Case cases[] = {
            {form->cxDBButtonEdit2,
             "KRAJ",
             "Maribor",
             {{"PLACNIK_POSTNA", "2000"}, {"PLACNIK_KRAJ", "Maribor"}}},
            {form->cxDBButtonEdit3,
             "KRAJ",
             "Maribor",
             {{"PLACNIK_POSTNA", "2000"}, {"PLACNIK_KRAJ", "Maribor"}}},
            {form->cxDBButtonEdit4, "KODA", "GDSV", {{"NAMEN_KODA", "GDSV"}}},
            {form->cxDBButtonEdit5, "TEKST", "Plačilo računa", {{"NAMEN", "Plačilo računa"}}},
            {form->cxDBButtonEdit7, "NAZIV", "Hrvaška", {{"PREJEMNIK_DRZAVA", "Hrvaška"}}},
            {form->cxDBButtonEdit8,
             "KRAJ",
             "Maribor",
             {{"PREJEMNIK_POSTNA", "2000"}, {"PREJEMNIK_KRAJ", "Maribor"}}},
            {form->cxDBButtonEdit9,
             "KRAJ",
             "Maribor",
             {{"PREJEMNIK_POSTNA", "2000"}, {"PREJEMNIK_KRAJ", "Maribor"}}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.button->objectName().toStdString());
            // Each target column is first set to "prej", so any write by a list closed without a
            // pick would show.
            for (const auto& [field, value] : c.filled)
                dbform->Obrazci->fieldByName(field).setAsString("prej");
            pickFrom(c.button->button(), c.listField, nullptr); // closed with "Zapri"
            for (const auto& [field, value] : c.filled)
                EXPECT_EQ(column(field), "prej") << field;
            pickFrom(c.button->button(), c.listField, c.row);
            for (const auto& [field, value] : c.filled)
                EXPECT_EQ(column(field), value) << field;
            // After the pick the picker's own editor shows the value of the column it is bound to.
            EXPECT_EQ(c.button->text(),
                      dbform->Obrazci->fieldByName(c.button->link().fieldName()).asString());
        }
        form->cxButton1Click();
    });
}

} // namespace
} // namespace entry
