/*
 * Reads the bytes of a subscription with up to two readers, the core JSON one and then the Clash
 * one, and hands what they found to finishOutbounds. A reader that fails leaves the result as it
 * was, so a later failure does not spoil an earlier success. Its ParseError is kept aside, and
 * only when no outbound is left are the errors and drop counts weighed up to word one refusal.
 * That refusal leaves as an exception, so a returned result holds at least one outbound.
 */
#include "profiles/parser/profile_parser.h"

#include "base/logger.h"
#include "base/types.h"
#include "l10n/app_localizations.h"
#include "profiles/parser/kite.h"
#include "profiles/parser/outbound_check.h"

#include <optional>

namespace ardo {

namespace {

// Whether the first character past white space opens a JSON object or list.
bool looksLikeJson(const QByteArray &text) {
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return c == '{' || c == '[';
    }
    return false;
}

QString droppedText(const parser::DropTally &dropped) {
    const AppLocalizations &l = appLocalizations();
    // The commoner reason first.
    QList<std::pair<int, QString>> reasons;
    if (dropped.unsupportedType > 0)
        reasons.append({dropped.unsupportedType, l.droppedUnsupportedType().arg(dropped.unsupportedType)});
    if (dropped.invalidValue > 0)
        reasons.append({dropped.invalidValue, l.droppedInvalidValue().arg(dropped.invalidValue)});
    // With 2 unsupported and 5 invalid nodes the invalid reason comes first; equal counts keep the
    // order of the appends above.
    std::stable_sort(reasons.begin(), reasons.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList texts;
    for (const auto &reason : reasons)
        texts << reason.second;
    return texts.join(l.listSeparator());
}

QString refusalText(const parser::ParseError &error) {
    const AppLocalizations &l = appLocalizations();
    switch (error.refusal()) {
    case parser::Refusal::jsonSyntax:
        return l.refusalJsonSyntax().arg(error.line()).arg(error.column());
    case parser::Refusal::yamlSyntax:
        return l.refusalYamlSyntax().arg(error.line()).arg(error.column());
    case parser::Refusal::noProxiesList:
        return l.refusalNoProxies();
    case parser::Refusal::noOutboundsList:
        return l.refusalNoOutbounds();
    case parser::Refusal::otherProgramFormat:
        return l.refusalOtherProgram();
    case parser::Refusal::unreadable:
        break;
    }
    // Limits and shapes the converters cannot use: the reader's own words, which
    // never quote the document.
    return l.refusalUnreadable().arg(QString::fromUtf8(error.what()));
}

} // namespace

ProfileRes tryParseOutbound(const QByteArray &text) {
    ProfileRes result;
    parser::DropTally dropped;
    std::optional<parser::ParseError> coreError;
    std::optional<parser::ParseError> clashError;
    // JSON is YAML too, so the Clash reader would see the same top-level keys: a
    // JSON document without "proxies" cannot succeed there, and is not read twice.
    bool clashPossible = true;
    try {
        ojson document = parser::readCoreJsonDocument(text);
        // This has to be asked before the document is moved away below. When the read itself
        // throws, the flag stays true and the Clash reader gets its turn.
        clashPossible = document.is_object() && document.contains("proxies");
        parser::Sing2Sing sing(std::move(document));
        result.outbounds = std::move(sing.outbounds);
        result.profileType = ProfileType::singBox;
        dropped = sing.dropped;
    } catch (const parser::ParseError &e) {
        logInfo() << "Not a core document:" << e.what();
        coreError = e;
    } catch (const std::exception &e) {
        logInfo() << "Not a core document:" << e.what();
    }
    if (clashPossible) {
        try {
            // The result changes only after both converters are done. A document that suits both
            // readers thus ends as a Clash profile, with the drop counts replaced too; if Clash
            // fails, the core outbounds stay.
            parser::Clash2Kite clash(text);
            parser::Kite2Sing sing({&clash});
            result.outbounds = std::move(sing.outbounds);
            result.profileType = ProfileType::clash;
            dropped = sing.dropped;
        } catch (const parser::ParseError &e) {
            logInfo() << "Not a Clash document:" << e.what();
            clashError = e;
        } catch (const std::exception &e) {
            logInfo() << "Not a Clash document:" << e.what();
        }
    }
    // Only outbounds the core will start with leave here.
    parser::finishOutbounds(result.outbounds, &dropped);
    if (!result.outbounds.empty())
        return result;

    // The refusal names the reason that fits the document best.
    const AppLocalizations &l = appLocalizations();
    QString reason;
    // A known type means that a reader accepted the document but no node survived. A core list of
    // nothing but selectors arrives here with a total of 0.
    if (result.profileType != ProfileType::unknow) {
        reason = dropped.total() == 0
                     ? l.refusalNoNodes()
                     : l.refusalNoUsableNodes().arg(dropped.total()).arg(droppedText(dropped));
    } else {
        // Block-style YAML fails as JSON too, so a JSON syntax error counts first only when the
        // text starts like JSON. A broken "{" document gets the JSON place, a broken "proxies:"
        // document the YAML one.
        const bool jsonFirst =
            !clashPossible ||
            (coreError && coreError->refusal() == parser::Refusal::jsonSyntax && looksLikeJson(text));
        const std::optional<parser::ParseError> &error =
            jsonFirst ? (coreError ? coreError : clashError) : (clashError ? clashError : coreError);
        if (error)
            reason = refusalText(*error);
    }
    // Exceptions other than ParseError are only logged, so there may be no reason to add.
    if (reason.isEmpty())
        throw APPException(l.failedToParseSubscription());
    throw APPException(l.refusalJoin().arg(l.failedToParseSubscription(), reason));
}

} // namespace ardo
