#pragma once

namespace zovra::error_reporting {

// How the client names itself to the service, in every report and in its authentication header.
inline constexpr const char* kClientName = "zovra-sentry-client";
inline constexpr const char* kClientVersion = "1.0.0";
// Its name on the console: the service it reports to (the banner shows it in capitals).
inline constexpr const char* kClientDisplayName = "Sentry";

}  // namespace zovra::error_reporting
