#pragma once
#include <QLocale>
#include <QString>
#include <QTranslator>
#include <functional>
#include <memory>
#include <vector>

#include "texts/OperatorTexts.h"

// The pseudo-language: every text longer and accented, for checking that the
// window makes room for a translation. Chosen like a language: LANGUAGE=pseudo.
inline constexpr char PseudoLanguage[] = "pseudo";

// The language the operator reads, from the environment as gettext and Qt
// read it: the first entry of LANGUAGE, else LC_ALL, LC_MESSAGES, LANG; the
// codeset and modifier dropped ("de_DE.UTF-8@euro" is "de_DE"). Empty, "C"
// and "POSIX" are English: "C".
QString ChosenLanguage(const std::function<QByteArray(const char*)>& variable);
QString ChosenLanguage();

// `source` as the pseudo-language shows it: letters accented, about 40%
// longer, with its places (%1, %n), accelerators and line breaks kept.
QString PseudoText(const QString& source);

class TPseudoTranslator final : public QTranslator {
  public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override;
    bool isEmpty() const override { return false; }
};

// The texts of one context in their source language, over any translation,
// while this lives: for words of Qt's that must reach a script in English.
class TUntranslated final : public QTranslator {
  public:
    explicit TUntranslated(const char* context);
    ~TUntranslated() override;
    TUntranslated(const TUntranslated&) = delete;
    TUntranslated& operator=(const TUntranslated&) = delete;

    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override;
    bool isEmpty() const override { return false; }

  private:
    QByteArray m_Context;
};

// The translators of one language installed in the application while this
// lives: the program's own texts (embedded) and Qt's, where Qt has them.
// English installs none.
class TTranslations {
  public:
    explicit TTranslations(const QString& language = ChosenLanguage());
    ~TTranslations();
    TTranslations(const TTranslations&) = delete;
    TTranslations& operator=(const TTranslations&) = delete;

    // Whether the program's own texts exist in the language (English: true).
    bool Found() const { return m_Found; }

  private:
    std::vector<std::unique_ptr<QTranslator>> m_Installed;
    bool m_Found = true;
};

// The core's operator texts in the installed language.
TTextTranslator OperatorTextTranslator();
// How the installed language writes numbers and dates ("1,204" in English,
// "1.204" in German): named by its translation, so it always fits the texts.
QLocale OperatorLocale();
