/*
 * Describes the network category of a configuration as a tree of value classes, one per sub-kind,
 * each holding plain members. Each class's fields() returns a tuple that ties every member to its
 * archive item number and value kind: leaf for a scalar, object for a string or nested class,
 * objects for a vector of those, array for a vector of scalars, and map for the LAN's port map.
 * NetworkConfig's own fields() wraps its 21 parts as sub-kinds 1 to 21. KorvaneServiceSetup
 * registers six of them and fills those six in setNetworkDefaults.
 */
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Y4Common/BaseConfig.h"
#include "Y4Common/PortDevice.h"
#include "Y4Common/SetupFields.h"

namespace Zorv {

// Category 5: network interfaces, service ports and the network services of a device or service.
class NetworkConfig : public Y4Object, public BaseConfig {
public:
    NetworkConfig() : BaseConfig(17) {}

    // Sub-kind 1. setNetworkDefaults replaces it with a default-constructed Common, so a new setup
    // holds all zeros here.
    class Common : public Y4Object {
    public:
        uint32_t item1 = 0;
        // Declared before item2 but archived as item 8, between item7 and item9. The numbers in
        // fields(), not the order of declaration, give each member its key.
        float item8 = 0;
        uint32_t item2 = 0, item3 = 0, item4 = 0, item5 = 0, item6 = 0, item7 = 0;
        uint32_t item9 = 0;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using C = Common;
            // All nine are unsigned 32-bit values except item 8, which is a 32-bit float.
            return std::make_tuple(
                leaf<A::UINT32>(1, &C::item1), leaf<A::UINT32>(2, &C::item2), leaf<A::UINT32>(3, &C::item3),
                leaf<A::UINT32>(4, &C::item4), leaf<A::UINT32>(5, &C::item5), leaf<A::UINT32>(6, &C::item6),
                leaf<A::UINT32>(7, &C::item7), leaf<A::FLOAT32>(8, &C::item8), leaf<A::UINT32>(9, &C::item9));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Sub-kind 2. It holds the interfaces and service ports that setNetworkDefaults builds from
    // the host's adapters.
    class Lan : public Y4Object {
    public:
        // setNetworkDefaults creates one of these for each host address, or a single placeholder
        // when the host has none.
        class NetworkInterface : public Y4Object {
        public:
            uint32_t item1 = 0;  // 1 when the address comes from DHCP
            Y4String item2;      // address
            Y4String item3;      // gateway
            Y4String item4;      // subnet mask
            Y4String item5;
            Y4String item6;
            // Stored with objects, so each server text is its own nested object.
            // setNetworkDefaults puts at most two servers here.
            std::vector<Y4String> item7;  // DNS servers
            bool item8 = false;
            bool item9 = false;  // no DNS server given
            Y4String item10;     // name
            bool item11 = false;
            // Read by serviceAddress from the first interface only.
            Y4String item12;  // service address
            uint16_t item13 = 0;
            uint8_t item14 = 0;

            template <class = void>
            static constexpr auto fields() {
                using namespace setup;
                using N = NetworkInterface;
                // item13 and item14 are archived like the rest but are left at zero by the
                // defaults.
                return std::make_tuple(leaf<A::UINT32>(1, &N::item1), object(2, &N::item2), object(3, &N::item3),
                                       object(4, &N::item4), object(5, &N::item5), object(6, &N::item6),
                                       objects(7, &N::item7), leaf<A::BOOL>(8, &N::item8), leaf<A::BOOL>(9, &N::item9),
                                       object(10, &N::item10), leaf<A::BOOL>(11, &N::item11), object(12, &N::item12),
                                       leaf<A::UINT16>(13, &N::item13), leaf<A::UINT8>(14, &N::item14));
            }
            ZORV_SETUP_ARCHIVE_FORM
        };

        // Order matters: serviceAddress reads only the front element.
        std::vector<NetworkInterface> interfaces;
        // Key 7 is the service port that servicePort returns. Defaults fill keys 7 to 10, and any
        // key outside them stays absent.
        std::map<int32_t, int32_t> ports;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            // The map is archived under items 2 and 3 of the LAN, with 32-bit signed keys and
            // values.
            return std::make_tuple(objects(1, &Lan::interfaces),
                                   map<MapRead::KeysPresent, false, A::INT32, A::INT32>(2, 3, &Lan::ports));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Sub-kind 3. It has no members and an empty field list.
    class Modem : public Y4Object {
    public:
        template <class = void>
        static constexpr auto fields() {
            return std::tuple<>();
        }
    };

    // Sub-kind 4. setNetworkDefaults sets item3 and item5 from defaultPirseServer for the current
    // OEM code, and leaves the rest at the values below.
    class Pirse : public Y4Object {
    public:
        bool item1 = false, item2 = false;
        uint32_t item3 = 0;  // server port
        uint32_t item4 = 0;
        Y4String item5;  // server host
        Y4String item6;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using P = Pirse;
            return std::make_tuple(leaf<A::BOOL>(1, &P::item1), leaf<A::BOOL>(2, &P::item2),
                                   leaf<A::UINT32>(3, &P::item3), leaf<A::UINT32>(4, &P::item4), object(5, &P::item5),
                                   object(6, &P::item6));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Sub-kind 5.
    class Harbrink : public Y4Object {
    public:
        bool item1 = false;
        // Declared before item2, but archived as item 3 after the UINT32 item 2.
        bool item3 = false;
        uint32_t item2 = 0;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using H = Harbrink;
            return std::make_tuple(leaf<A::BOOL>(1, &H::item1), leaf<A::UINT32>(2, &H::item2),
                                   leaf<A::BOOL>(3, &H::item3));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Sub-kind 6.
    class CallbackServer : public Y4Object {
    public:
        bool item1 = false;
        // A vector of strings goes through objects, while the vector of 16-bit numbers in item4
        // goes through array.
        std::vector<Y4String> item2;
        std::vector<uint16_t> item4;
        uint32_t item3 = 0;
        uint16_t item5 = 30;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using C = CallbackServer;
            // item4 is listed before item3. The numbers given here are the item keys, so keep them
            // as they stand when reordering.
            return std::make_tuple(leaf<A::BOOL>(1, &C::item1), objects(2, &C::item2), array<A::UINT16>(4, &C::item4),
                                   leaf<A::UINT32>(3, &C::item3), leaf<A::UINT16>(5, &C::item5));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Sub-kind 7.
    class Ddns : public Y4Object {
    public:
        bool item1 = false;
        Y4String item2, item3, item4;
        bool item5 = false;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using D = Ddns;
            return std::make_tuple(leaf<A::BOOL>(1, &D::item1), object(2, &D::item2), object(3, &D::item3),
                                   object(4, &D::item4), leaf<A::BOOL>(5, &D::item5));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Sub-kind 8.
    class Dashboard : public Y4Object {
    public:
        uint32_t item1 = 0;
        Y4String item2, item3;
        bool item4 = false;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using D = Dashboard;
            return std::make_tuple(leaf<A::UINT32>(1, &D::item1), object(2, &D::item2), object(3, &D::item3),
                                   leaf<A::BOOL>(4, &D::item4));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Sub-kind 9.
    class Rtsp : public Y4Object {
    public:
        bool item1 = false;
        uint32_t item2 = 0, item3 = 0, item4 = 0;
        bool item5 = false, item6 = false;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using R = Rtsp;
            return std::make_tuple(leaf<A::BOOL>(1, &R::item1), leaf<A::UINT32>(2, &R::item2),
                                   leaf<A::UINT32>(3, &R::item3), leaf<A::UINT32>(4, &R::item4),
                                   leaf<A::BOOL>(5, &R::item5), leaf<A::BOOL>(6, &R::item6));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Sub-kind 10. It holds three small settings and two address groups, archived as nested
    // objects 5 and 6.
    class IpFiltering : public Y4Object {
    public:
        // Each group holds a vector of signed bytes and two vectors of strings, under items 1 to 3
        // of the group.
        class IpAddressGroup : public Y4Object {
        public:
            std::vector<int8_t> item1;
            std::vector<Y4String> item2;
            std::vector<Y4String> item3;

            template <class = void>
            static constexpr auto fields() {
                using namespace setup;
                using G = IpAddressGroup;
                return std::make_tuple(array<A::INT8>(1, &G::item1), objects(2, &G::item2), objects(3, &G::item3));
            }
            ZORV_SETUP_ARCHIVE_FORM
        };

        bool item1 = false;
        uint8_t item2 = 0, item3 = 0, item4 = 0;
        IpAddressGroup item5, item6;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using I = IpFiltering;
            return std::make_tuple(leaf<A::BOOL>(1, &I::item1), leaf<A::UINT8>(2, &I::item2),
                                   leaf<A::UINT8>(3, &I::item3), leaf<A::UINT8>(4, &I::item4), object(5, &I::item5),
                                   object(6, &I::item6));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Sub-kind 11.
    class Onvif : public Y4Object {
    public:
        uint16_t item1 = 0;
        uint8_t item2 = 0, item3 = 0;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            return std::make_tuple(leaf<A::UINT16>(1, &Onvif::item1), leaf<A::UINT8>(2, &Onvif::item2),
                                   leaf<A::UINT8>(3, &Onvif::item3));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Sub-kind 12.
    class IEEE8021x : public Y4Object {
    public:
        bool item1 = false;
        uint8_t item2 = 0, item3 = 0;
        Y4String item4, item5, item6;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using I = IEEE8021x;
            return std::make_tuple(leaf<A::BOOL>(1, &I::item1), leaf<A::UINT8>(2, &I::item2),
                                   leaf<A::UINT8>(3, &I::item3), object(4, &I::item4), object(5, &I::item5),
                                   object(6, &I::item6));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Sub-kind 14. setNetworkDefaults replaces it with a default-constructed Mail, so item4 is 25
    // and everything else is empty or false in a new setup.
    class Mail : public Y4Object {
    public:
        bool item1 = false, item2 = false, item3 = false;
        uint32_t item4 = 25;
        Y4String item5, item6;
        std::vector<Y4String> item7;
        Y4String item8, item9;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using M = Mail;
            return std::make_tuple(leaf<A::BOOL>(1, &M::item1), leaf<A::BOOL>(2, &M::item2),
                                   leaf<A::BOOL>(3, &M::item3), leaf<A::UINT32>(4, &M::item4), object(5, &M::item5),
                                   object(6, &M::item6), objects(7, &M::item7), object(8, &M::item8),
                                   object(9, &M::item9));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Sub-kind 13. The defaults leave item1 false and hold exactly one host.
    class UpgradeServer : public Y4Object {
    public:
        class Host : public Y4Object {
        public:
            Host() = default;
            // Parameters follow the order of declaration (item1, item3, item2), not the key order.
            // For example, Host(Y4String(), false, 10011) gives an empty item1, a false item3 and
            // 10011 in item2.
            Host(const Y4String& item1, bool item3, uint32_t item2) : item1(item1), item3(item3), item2(item2) {}

            Y4String item1;
            bool item3 = false;
            uint32_t item2 = 0;

            template <class = void>
            static constexpr auto fields() {
                using namespace setup;
                // Archived in key order 1, 2, 3, while the members are declared as 1, 3, 2.
                return std::make_tuple(object(1, &Host::item1), leaf<A::UINT32>(2, &Host::item2),
                                       leaf<A::BOOL>(3, &Host::item3));
            }
            ZORV_SETUP_ARCHIVE_FORM
        };

        bool item1 = false;
        std::vector<Host> hosts;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            return std::make_tuple(leaf<A::BOOL>(1, &UpgradeServer::item1), objects(2, &UpgradeServer::hosts));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Sub-kind 15.
    class Ftp : public Y4Object {
    public:
        class Server : public Y4Object {
        public:
            Y4String item1, item2, item3, item4;
            uint32_t item5 = 0;

            template <class = void>
            static constexpr auto fields() {
                using namespace setup;
                using S = Server;
                return std::make_tuple(object(1, &S::item1), object(2, &S::item2), object(3, &S::item3),
                                       object(4, &S::item4), leaf<A::UINT32>(5, &S::item5));
            }
            ZORV_SETUP_ARCHIVE_FORM
        };

        bool item1 = false;
        uint32_t item2 = 0, item3 = 0, item4 = 0, item5 = 0, item6 = 0, item7 = 0, item8 = 0;
        Y4String item9;
        // Archived under key 10 as a vector of nested Server objects.
        std::vector<Server> servers;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using F = Ftp;
            return std::make_tuple(leaf<A::BOOL>(1, &F::item1), leaf<A::UINT32>(2, &F::item2),
                                   leaf<A::UINT32>(3, &F::item3), leaf<A::UINT32>(4, &F::item4),
                                   leaf<A::UINT32>(5, &F::item5), leaf<A::UINT32>(6, &F::item6),
                                   leaf<A::UINT32>(7, &F::item7), leaf<A::UINT32>(8, &F::item8), object(9, &F::item9),
                                   objects(10, &F::servers));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    class MasterSlave : public Y4Object {
    public:
        bool item1 = true;
        Y4String item2{u"127.0.0.1"};  // master address
        uint16_t item3 = 0;            // master port
        bool item4 = false;
        Y4String item5;      // dynamic-DNS host
        // Narrower than Pirse's 32-bit port, so setNetworkDefaults casts it down when copying.
        uint16_t item6 = 0;  // dynamic-DNS port

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using M = MasterSlave;
            return std::make_tuple(leaf<A::BOOL>(1, &M::item1), object(2, &M::item2), leaf<A::UINT16>(3, &M::item3),
                                   leaf<A::BOOL>(4, &M::item4), object(5, &M::item5), leaf<A::UINT16>(6, &M::item6));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Sub-kind 17. It holds a list of SnsItem entries.
    class Sns : public Y4Object {
    public:
        class SnsItem : public Y4Object {
        public:
            bool item1 = false;
            uint32_t item2 = 0;
            Y4String item3, item4, item5;

            template <class = void>
            static constexpr auto fields() {
                using namespace setup;
                using S = SnsItem;
                return std::make_tuple(leaf<A::BOOL>(1, &S::item1), leaf<A::UINT32>(2, &S::item2), object(3, &S::item3),
                                       object(4, &S::item4), object(5, &S::item5));
            }
            ZORV_SETUP_ARCHIVE_FORM
        };

        std::vector<SnsItem> items;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            return std::make_tuple(objects(1, &Sns::items));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Sub-kind 18. It holds a single byte.
    class Sevlink : public Y4Object {
    public:
        uint8_t item1 = 0;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            return std::make_tuple(leaf<A::UINT8>(1, &Sevlink::item1));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Sub-kind 19.
    class ImageTransfer : public Y4Object {
    public:
        bool item1 = false;
        uint32_t item2 = 0;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            return std::make_tuple(leaf<A::BOOL>(1, &ImageTransfer::item1), leaf<A::UINT32>(2, &ImageTransfer::item2));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Sub-kind 20.
    class Texting : public Y4Object {
    public:
        class TextingItem : public Y4Object {
        public:
            bool item1 = false;
            Y4String item2;

            template <class = void>
            static constexpr auto fields() {
                using namespace setup;
                return std::make_tuple(leaf<A::BOOL>(1, &TextingItem::item1), object(2, &TextingItem::item2));
            }
            ZORV_SETUP_ARCHIVE_FORM
        };

        bool item2 = false;
        std::vector<TextingItem> items;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            // The flag is listed before the list, but it takes key 2 and the list takes key 1.
            return std::make_tuple(leaf<A::BOOL>(2, &Texting::item2), objects(1, &Texting::items));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Sub-kind 21.
    class Gps : public Y4Object {
    public:
        // A nested PortDevice, archived as object 1.
        PortDevice item1;
        bool item2 = false, item3 = false;
        uint8_t item4 = 1;
        uint32_t item5 = 0;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using G = Gps;
            return std::make_tuple(object(1, &G::item1), leaf<A::BOOL>(2, &G::item2), leaf<A::BOOL>(3, &G::item3),
                                   leaf<A::UINT8>(4, &G::item4), leaf<A::UINT32>(5, &G::item5));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Each member is one sub-kind, with the number given in fields() below. A new sub-kind needs
    // both a member here and an entry there.
    Common common;
    Lan lan;
    Modem modem;
    Pirse pirse;
    Harbrink harbrink;
    CallbackServer callbackServer;
    Ddns ddns;
    Dashboard dashboard;
    Rtsp rtsp;
    IpFiltering ipFiltering;
    Onvif onvif;
    IEEE8021x ieee8021x;
    Mail mail;
    UpgradeServer upgradeServer;
    Ftp ftp;
    MasterSlave masterSlave;
    Sns sns;
    Sevlink sevlink;
    ImageTransfer imageTransfer;
    Texting texting;
    Gps gps;

    template <class = void>
    static constexpr auto fields() {
        using namespace setup;
        using N = NetworkConfig;
        // Mail (14) is listed before UpgradeServer (13). Each part is identified by its number, so
        // the numbers must stay fixed even if the list is reordered, since stored archives use
        // them.
        return std::make_tuple(subKinds(object(1, &N::common), object(2, &N::lan), object(3, &N::modem),
                                        object(4, &N::pirse), object(5, &N::harbrink), object(6, &N::callbackServer),
                                        object(7, &N::ddns), object(8, &N::dashboard), object(9, &N::rtsp),
                                        object(10, &N::ipFiltering), object(11, &N::onvif), object(12, &N::ieee8021x),
                                        object(14, &N::mail), object(13, &N::upgradeServer), object(15, &N::ftp),
                                        object(16, &N::masterSlave), object(17, &N::sns), object(18, &N::sevlink),
                                        object(19, &N::imageTransfer), object(20, &N::texting), object(21, &N::gps)));
    }
    ZORV_SETUP_ARCHIVE_FORM
};

}  // namespace Zorv
