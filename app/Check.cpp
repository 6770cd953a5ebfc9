#include "app/Check.h"

#include "timeline/Checker.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace app {

int runCheck(const std::string& dir, std::FILE* out, std::FILE* summary) {
    // The folder first: without one given it is the one a run would play.
    std::fprintf(summary, "morun: checking the production in %s\n", dir.c_str());
    std::fflush(summary);
    const std::vector<timeline::Finding> findings = timeline::checkProduction(dir);
    std::size_t errors = 0;
    for (const timeline::Finding& finding : findings) {
        std::fprintf(out, "%s\n", timeline::formatFinding(finding).c_str());
        if (finding.severity == timeline::Severity::Error) ++errors;
    }
    // Findings that did not reach their reader (a closed or full output)
    // are an error of the check itself.
    errno = 0;
    if (std::fflush(out) != 0 || std::ferror(out) != 0) {
        const int error = errno != 0 ? errno : EIO;
        std::fprintf(summary, "morun: cannot write the findings to the output: %s\n", std::strerror(error));
        return 1;
    }
    std::fprintf(summary, "morun: %s: %zu error(s), %zu warning(s)\n", dir.c_str(), errors, findings.size() - errors);
    return errors > 0 ? 1 : 0;
}

}  // namespace app
