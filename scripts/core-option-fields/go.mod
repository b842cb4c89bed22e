module ardo/core-option-fields

go 1.23

require github.com/sagernet/sing-box v1.11.15

require (
	github.com/miekg/dns v1.1.63 // indirect
	github.com/sagernet/sing v0.6.10 // indirect
	github.com/sagernet/sing-dns v0.4.6 // indirect
	go4.org/netipx v0.0.0-20231129151722-fdeea329fbba // indirect
	golang.org/x/mod v0.20.0 // indirect
	golang.org/x/net v0.34.0 // indirect
	golang.org/x/sys v0.30.0 // indirect
)
