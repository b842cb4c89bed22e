// Fixture data for looking at the window: a store as a user with three profiles and a
// running core would see it.
#pragma once

namespace ardo {
class ConnectionsBackend;
class GlobalProvider;
} // namespace ardo

namespace ardo::test {

// Fills a store that was built without its start-up: profiles (paid with usage and
// expiry, expired, unpaid), a running core connected for 1 h 2 min 5 s, about thirty
// nodes with an "autoSelect" group, every latency class, one node under test, a
// selected node, traffic counters and a price list of two tabs per language.
void fillFixtureStore(GlobalProvider &store);
// Live connections for the Connections page: long and CJK names, both networks.
void fillFixtureConnections(ConnectionsBackend &backend);

// The plan shown chosen on the shop page.
inline constexpr char kFixtureSelectedPlan[] = "shop.plan.12";

} // namespace ardo::test
