#pragma once
// The program's fixed values.

#include <QString>

namespace fx::program {

inline constexpr int kId = 93; // section of the machine settings file; agent's first value
inline const QString kIdText = QStringLiteral("93");
inline constexpr qint64 kVersion = 10061;                      // 1.0061 in ten-thousandths
inline const QString kTitle = QStringLiteral("Fornixa");       // application title (single instance)
inline const QString kDisplayName = QStringLiteral("Fornixa"); // main window caption
inline const QString kSaveExtension = QStringLiteral("G21");
// What a function that comes with a later version answers.
inline const QString kNotAvailableText =
    QStringLiteral("\rAceasta functie va fi disponibila intr-o versiune urmatoare.");

// The version as settings numbers are written: "1.0061" (a version 1.0060 would read "1.006").
QString versionText();
// The version with exactly four decimals: "1.0061" (the caption's "0.0000" format).
QString versionFourDecimals();

} // namespace fx::program
