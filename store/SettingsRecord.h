#pragma once
// The town hall's settings record: identity and signatories, the bracket table of the heating aid,
// the monthly supplement amounts and the two folders of network mode and automatic saves.
// It is kept in section SETARI of the data-set settings file (the folders in the machine file),
// loaded once at start-up and again whenever the administration window closes, and read by
// everything that needs the town hall's values. The administration window edits a copy of it.

#include <QString>
#include <QStringList>

#include <array>

namespace fx {

class SettingsFiles;

struct SettingsRecord {
    static constexpr int kBrackets = 11; // rows 1..10 by income, row 11 for a person living alone
    static constexpr int kNoCounty = -1;
    static constexpr int kBacau = 3; // county index with its own monthly report

    // The fixed lists of the window's drop-downs, in list order.
    static const QStringList& uatKinds();            // "U.A.T.", "Comuna", "Primaria", "Orasul", "Municipiul"
    static const QStringList& localityTypes();       // "COMUNA", "ORASUL", "MUNICIPIUL"
    static const QStringList& countyNames();         // the 48 counties, ALBA ... SECTOR 6
    static const QStringList& countyAbbreviations(); // AB ... B, at the same index

    // Default bracket table, lei: upper income limit per member and monthly aid of each row.
    static constexpr std::array<double, kBrackets> kDefaultLimits{200,  320,  440,  560,  680, 920,
                                                                  1040, 1160, 1280, 1386, 2053};
    static constexpr std::array<double, kBrackets> kDefaultAmounts{250, 225, 200, 175, 150, 125,
                                                                   100, 75,  50,  25,  25};

    QString uat = QStringLiteral("U.A.T."); // UAT: kind of UAT shown before its name (key UAT)
    QString localit;                        // Localit: the UAT's name, capitals (PRIMARIA)
    int tipLocalitate = 0;                  // ComboBox1: index into localityTypes() (TIPLOC)
    QString codFiscal;                      // CodFiscal: the town hall's fiscal code (SIRUES)
    int judet = kNoCounty;                  // JudetC: index into countyNames(), or kNoCounty (JUDET)
    QString codJud;                         // CodJud: county code (CODJUD)
    QString primar;                         // Edit7: the mayor (PRIMAR)
    QString secretar;                       // SecretarN: the secretary (VICEPRIMAR)
    QString contabil;                       // ContabilN: the accountant (CONTABIL)
    QString intocmit;                       // IntocmitN: who draws up the papers (INTOCMIT)
    QString director;                       // DirectorN: the director (DIRECTOR)

    // Lim1..Lim11 and Cu1..Cu11 at index 0..10, lei. The window takes whole numbers; a value
    // written with a fraction into the settings file is kept as it is.
    std::array<double, kBrackets> lim = kDefaultLimits;
    std::array<double, kBrackets> cu = kDefaultAmounts;

    // Monthly supplements, whole lei.
    int indL = 20;  // IndL: solid fuel / petroleum products
    int indG = 10;  // IndG: natural gas
    int indT = 10;  // IndT: thermal energy
    int indE = 30;  // IndE: electricity
    int indE2 = 70; // IndE2: electricity when it is the only energy source of the home

    QString caleServer = QStringLiteral("-");  // CaleServer: machine SERVER, "-" when working locally
    QString caleSalvari = QStringLiteral("-"); // CaleSalvari: machine CALESALVARI, "-" for none

    // The county's name and abbreviation (JudAbr); empty when no county is chosen.
    QString judetName() const;
    QString judetAbbreviation() const;

    // Choosing a county: an empty county code gets the county's position written with two
    // digits (ALBA "01", ARAD "02"); a code already there stays. An index outside the list
    // leaves no county chosen.
    void changeCounty(int index);
    // The main window's "Raport AJPIS - BACAU" item is shown only while BACAU is chosen.
    bool showsBacauReport() const { return judet == kBacau; }

    // The message of the first check that fails, or empty when the settings allow the monthly
    // work. The caller shows it titled checkTitle(), kind error.
    QString checkMessage(const QString& workingMonth) const;
    static QString checkTitle() { return QStringLiteral("Raport AJPIS"); }

    // The letter printed in decisions for a monthly aid: "a" .. "k" for the first row whose amount
    // (fraction dropped) equals it, "j" when no row does.
    QString letterOfAmount(qint64 amount) const;

    // Reads the record: SETARI of the data-set file, SERVER and CALESALVARI of the machine file.
    // An empty CALESALVARI is looked for on the save drives (Salvari_Date on the first drive
    // where it exists or can be made) and written back; "-" when none works.
    // A missing or unreadable value keeps its default.
    static SettingsRecord load(SettingsFiles& files);

    // Writes every value of SETARI; false when a write failed (the values before it are written).
    bool save(SettingsFiles& files) const;

    bool operator==(const SettingsRecord&) const = default;
};

} // namespace fx
