/*
 * Picks the operator's language from the environment and installs translators for it in the
 * application, which later lookups go through. TTranslations keeps what it installed and removes
 * it again when destroyed; OperatorTextTranslator and OperatorLocale hold no language themselves
 * but ask the installed translators at each call. The pseudo-language computes its texts from the
 * source instead of loading them.
 */
#include "qt/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace {

const char* const ProgramTexts = ":/translations";

// Only the first entry of a list counts: "de_AT.UTF-8:fr" gives "de_AT".
QString LanguageOf(QString locale) {
    locale = locale.section(':', 0, 0).section('.', 0, 0).section('@', 0, 0);
    if (locale.isEmpty() || locale == "C" || locale == "POSIX")
        return "C";
    return locale;
}

// Indexed by distance from a or A, so each string must hold 26 letters of one QChar each, in
// alphabet order; anything else, digits and line breaks included, passes unchanged.
QChar Accented(QChar c) {
    static const QString lower = QStringLiteral("àƀçďéƒĝĥîĵķĺɱñöþǫŕŝţüṽŵẋýž");
    static const QString upper = QStringLiteral("ÅƁÇĎÉƑĜĤÎĴĶĹṀÑÖÞǪŔŜŢÜṼŴẊÝŽ");
    if (c >= 'a' && c <= 'z')
        return lower[c.unicode() - 'a'];
    if (c >= 'A' && c <= 'Z')
        return upper[c.unicode() - 'A'];
    return c;
}

} // namespace

QString ChosenLanguage(const std::function<QByteArray(const char*)>& variable) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = QString::fromLocal8Bit(variable(name));
        // An empty first entry counts as unset: LANGUAGE=":de" moves on to LC_ALL.
        if (!value.section(':', 0, 0).isEmpty())
            return LanguageOf(value);
    }
    return "C";
}

QString ChosenLanguage() {
    return ChosenLanguage([](const char* name) { return qgetenv(name); });
}

QString PseudoText(const QString& source) {
    if (source.isEmpty())
        return source;
    QString text;
    text.reserve(source.size() * 2);
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        const QChar next = i + 1 < source.size() ? source[i + 1] : QChar();
        // Both characters are taken together, so in "%%n" the second percent sign starts no place
        // and the n is accented.
        if (c == '%' && (next.isDigit() || next == 'n' || next == '%')) {
            // A place, or the percent sign itself, stays as it is.
            text += c;
            text += next;
            ++i;
        } else if (c == '&' && !next.isNull()) {
            // The accelerator keeps its key.
            text += c;
            text += next;
            ++i;
        } else {
            text += Accented(c);
        }
    }
    // Padding in short words, so that a long text still wraps.
    const qsizetype padding = (source.size() * 2 + 4) / 5;
    // Two fifths of the length, rounded up: 20 characters get 8 more, a space, five tildes, a
    // space and one tilde.
    for (qsizetype added = 0; added < padding;) {
        text += ' ';
        ++added;
        for (int k = 0; k < 5 && added < padding; ++k, ++added)
            text += '~';
    }
    return text;
}

QString TPseudoTranslator::translate(const char*, const char* source, const char*, int) const {
    return source ? PseudoText(QString::fromUtf8(source)) : QString();
}

TUntranslated::TUntranslated(const char* context) : m_Context(context) {
    QCoreApplication::installTranslator(this);
}

TUntranslated::~TUntranslated() {
    QCoreApplication::removeTranslator(this);
}

// A null result makes Qt ask the next translator; the one installed last is asked first.
QString TUntranslated::translate(const char* context, const char* source, const char*, int) const {
    // Any other context is left to the translators installed before.
    if (!source || m_Context != context)
        return {};
    return QString::fromUtf8(source);
}

TTranslations::TTranslations(const QString& language) {
    if (language == "C" || language.startsWith("en"))
        return;
    const auto install = [this](std::unique_ptr<QTranslator> translator) {
        QCoreApplication::installTranslator(translator.get());
        m_Installed.push_back(std::move(translator));
    };
    if (language == PseudoLanguage) {
        install(std::make_unique<TPseudoTranslator>());
        return;
    }
    // Qt's own texts (the buttons of a box) first, so the program's win.
    auto qt = std::make_unique<QTranslator>();
    if (qt->load("qtbase_" + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        install(std::move(qt));
    auto own = std::make_unique<QTranslator>();
    // load() shortens the name until a file fits, so a "de" translation serves "de_AT" as well.
    m_Found = own->load("brantwick_" + language, ProgramTexts);
    if (m_Found)
        install(std::move(own));
}

TTranslations::~TTranslations() {
    for (const auto& translator : m_Installed)
        QCoreApplication::removeTranslator(translator.get());
}

TTextTranslator OperatorTextTranslator() {
    return [](TTextId id, const char* source) -> std::string {
        // Not texts of their own: an empty line, words from elsewhere.
        if (id == otNone || id == otVerbatim)
            return source;
        return QCoreApplication::translate(OperatorTextContext, source).toStdString();
    };
}

QLocale OperatorLocale() {
    // Each translation names its locale; the pseudo-language names none.
    const QLocale locale(QCoreApplication::translate("OperatorLocale", "en_US"));
    // The pseudo-language turns "en_US" into accented letters, which QLocale cannot parse and
    // answers with the C locale.
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                           : locale;
}
