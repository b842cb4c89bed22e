// Prints the C++ table of the fields that the pinned proxy core accepts in each
// outbound type, read by reflection from the core's own option definitions.
//
// Regenerate after changing the pinned core version (here and in go.mod):
//
//	cd scripts/core-option-fields && go run . > ../../src/app/profiles/parser/core_option_fields.cpp
//
// then run clang-format on the output.
package main

import (
	"encoding/json"
	"fmt"
	"os"
	"reflect"
	"sort"
	"strings"

	"github.com/sagernet/sing-box/option"
)

// Outbound types a profile may carry, with their option structures.
var outbounds = []struct {
	name    string
	options any
}{
	{"trojan", option.TrojanOutboundOptions{}},
	{"vless", option.VLESSOutboundOptions{}},
	{"vmess", option.VMessOutboundOptions{}},
	{"hysteria", option.HysteriaOutboundOptions{}},
	{"hysteria2", option.Hysteria2OutboundOptions{}},
	{"shadowsocks", option.ShadowsocksOutboundOptions{}},
	{"tuic", option.TUICOutboundOptions{}},
	{"wireguard", option.LegacyWireGuardOutboundOptions{}},
	{"socks", option.SOCKSOutboundOptions{}},
	{"http", option.HTTPOutboundOptions{}},
}

// The transport object is one structure per transport type, chosen by "type".
var transports = []struct {
	name    string
	options any
}{
	{"http", option.V2RayHTTPOptions{}},
	{"ws", option.V2RayWebsocketOptions{}},
	{"quic", option.V2RayQUICOptions{}},
	{"grpc", option.V2RayGRPCOptions{}},
	{"httpupgrade", option.V2RayHTTPUpgradeOptions{}},
}

type field struct {
	key   string
	kind  string // what a leaf holds, one of the C++ FieldKind names
	child string // structure of an object value, "" for a leaf
	list  bool   // a list of such objects
}

type structure struct {
	name   string
	fields []field
}

var (
	structures []structure
	known      = map[string]bool{}
	transport  = reflect.TypeOf(option.V2RayTransportOptions{})
)

var unmarshaler = reflect.TypeOf((*json.Unmarshaler)(nil)).Elem()

// Types that read their own JSON (durations, addresses, lists that take one value
// or many, and the like) are leaves: their inside is not a set of named fields.
func selfReading(t reflect.Type) bool {
	if reflect.PointerTo(t).Implements(unmarshaler) || t.Implements(unmarshaler) {
		return true
	}
	_, ok := reflect.PointerTo(t).MethodByName("UnmarshalJSONContext")
	return ok
}

func collect(t reflect.Type, out *[]field) {
	for i := 0; i < t.NumField(); i++ {
		f := t.Field(i)
		tag := f.Tag.Get("json")
		name := strings.Split(tag, ",")[0]
		if name == "-" {
			continue
		}
		ft := f.Type
		if f.Anonymous && name == "" {
			for ft.Kind() == reflect.Pointer {
				ft = ft.Elem()
			}
			collect(ft, out)
			continue
		}
		if !f.IsExported() || name == "" {
			continue
		}
		*out = append(*out, describe(name, ft))
	}
}

// The kind of a leaf: plain JSON types the core decodes strictly, and the few
// self-reading types whose text the client can check the same way.
func leafKind(t reflect.Type) string {
	switch {
	case t.Name() == "Duration" && strings.HasSuffix(t.PkgPath(), "badoption"):
		return "Duration"
	case t.Name() == "Listable[string]":
		return "TextList"
	case t.Name() == "NetworkList":
		return "Network"
	case selfReading(t):
		return "Any"
	}
	switch t.Kind() {
	case reflect.String:
		return "Text"
	case reflect.Bool:
		return "Bool"
	case reflect.Int, reflect.Int64:
		return "Int"
	case reflect.Int32:
		return "Int32"
	case reflect.Uint8:
		return "Uint8"
	case reflect.Uint16:
		return "Uint16"
	case reflect.Uint32:
		return "Uint32"
	case reflect.Uint, reflect.Uint64:
		return "Uint64"
	}
	return "Any"
}

func describe(key string, t reflect.Type) field {
	for t.Kind() == reflect.Pointer {
		t = t.Elem()
	}
	if t == transport {
		return field{key: key, kind: "Object", child: "transport"}
	}
	list := false
	if t.Kind() == reflect.Slice && !selfReading(t) {
		elem := t.Elem()
		for elem.Kind() == reflect.Pointer {
			elem = elem.Elem()
		}
		if elem.Kind() != reflect.Struct || selfReading(elem) {
			return field{key: key, kind: "Any"}
		}
		list = true
		t = elem
	}
	if t.Kind() != reflect.Struct || selfReading(t) {
		return field{key: key, kind: leafKind(t)}
	}
	return field{key: key, kind: "Object", child: add(t.Name(), t), list: list}
}

func add(name string, t reflect.Type) string {
	if !known[name] {
		known[name] = true
		var fields []field
		collect(t, &fields)
		structures = append(structures, structure{name, fields})
	}
	return name
}

func main() {
	for _, o := range outbounds {
		// "type" and "tag" are read by the core before the type's own options.
		fields := []field{{key: "type", kind: "Text"}, {key: "tag", kind: "Text"}}
		collect(reflect.TypeOf(o.options), &fields)
		structures = append(structures, structure{"outbound:" + o.name, fields})
		known["outbound:"+o.name] = true
	}
	for _, tr := range transports {
		fields := []field{{key: "type", kind: "Text"}}
		collect(reflect.TypeOf(tr.options), &fields)
		structures = append(structures, structure{"transport:" + tr.name, fields})
	}
	sort.SliceStable(structures, func(i, j int) bool { return structures[i].name < structures[j].name })
	index := map[string]int{}
	for i, s := range structures {
		index[s.name] = i
	}

	w := os.Stdout
	fmt.Fprintln(w, "// Generated by scripts/core-option-fields from the proxy core's option definitions")
	fmt.Fprintln(w, "// (github.com/sagernet/sing-box v1.11.15). Do not edit; regenerate with")
	fmt.Fprintln(w, "//   cd scripts/core-option-fields && go run . > ../../src/app/profiles/parser/core_option_fields.cpp")
	fmt.Fprintln(w, "// and clang-format the result.")
	fmt.Fprintln(w, "#include \"profiles/parser/core_option_fields.h\"")
	fmt.Fprintln(w)
	fmt.Fprintln(w, "namespace ardo::parser {")
	fmt.Fprintln(w)
	fmt.Fprintln(w, "namespace {")
	fmt.Fprintln(w)
	for i, s := range structures {
		fmt.Fprintf(w, "// %s\n", s.name)
		fmt.Fprintf(w, "constexpr OptionField kFields%d[] = {\n", i)
		for _, f := range s.fields {
			child := -1
			if f.child == "transport" {
				child = kTransportChoice
			} else if f.child != "" {
				child = index[f.child]
			}
			fmt.Fprintf(w, "    {\"%s\", FieldKind::%s, %d, %t},\n", f.key, f.kind, child, f.list)
		}
		fmt.Fprintln(w, "};")
	}
	fmt.Fprintln(w)
	fmt.Fprintln(w, "constexpr OptionStruct kStructs[] = {")
	for i, s := range structures {
		fmt.Fprintf(w, "    {\"%s\", kFields%d},\n", s.name, i)
	}
	fmt.Fprintln(w, "};")
	fmt.Fprintln(w)
	fmt.Fprintln(w, "} // namespace")
	fmt.Fprintln(w)
	fmt.Fprintln(w, "std::span<const OptionStruct> coreOptionStructs() {")
	fmt.Fprintln(w, "    return kStructs;")
	fmt.Fprintln(w, "}")
	fmt.Fprintln(w)
	fmt.Fprintln(w, "} // namespace ardo::parser")
}

// The child index that stands for "one of the transport structures, by type".
const kTransportChoice = -2
