# The network classes as scripts reach them through the script host: the
# settings and queries of the session server and client, the net server's
# slots and the net client's status, without opening any socket.
source proj:tests/scripts/lib/check.tcl

set s [new zsessionserver /net/server]
$s.setappname Tally
$s.setappversion 2.5
check_eq Tally [$s.getappname]
check_eq 2.5 [$s.getappversion]
$s.setmaxnumclients 2
check_eq 2 [$s.getmaxnumclients]
check_eq 3 [$s.getserverattr MaxNumPlayers]
check_eq open [$s.getserverattr Client1_Status]
$s.setserverattr PlayerName "Anna Lee"
check_eq "Anna Lee" [$s.getserverattr PlayerName]
check_eq "PlayerName {Anna Lee}" [$s.getserverattrat [expr {[$s.getnumserverattrs] - 1}]]
check_eq false [$s.isopen]
check_eq 0 [$s.getnumclients]
check_eq false [$s.kickclient 0]
# Out of range from a script: logged and ignored.
$s.setmaxnumclients 0
check_eq 2 [$s.getmaxnumclients]
# A large lobby has every position (any size the descriptor limit holds
# connections for); a maximum beyond that is refused and keeps the lobby
# from opening until one is accepted.
$s.setmaxnumclients 128
check_eq 129 [$s.getserverattr MaxNumPlayers]
check_eq open [$s.getserverattr Client127_Status]
$s.setmaxnumclients 300
check_eq 300 [$s.getmaxnumclients]
check_eq 301 [$s.getserverattr MaxNumPlayers]
check_eq open [$s.getserverattr Client299_Status]
$s.setmaxnumclients 2000000000
check_eq 300 [$s.getmaxnumclients]
check_eq false [$s.open]
check_eq false [$s.isopen]
$s.setmaxnumclients 2
check_eq 2 [$s.getmaxnumclients]

set c [new zsessionclient /net/client]
$c.setappname Tally
$c.setappversion 2.5
$c.setclientattr PlayerName Ben
check_eq Ben [$c.getclientattr PlayerName]
check_eq 1 [$c.getnumclientattrs]
check_eq "PlayerName Ben" [$c.getclientattrat 0]
check_eq 0 [$c.getnumservers]
check_eq false [$c.isjoined]
check_eq false [$c.isjoinaccepted]
check_eq false [$c.isjoindenied]
check_eq false [$c.leavesession]

set ns [new znetserver /sys/servers/netserver]
$ns.setportname TallyGame
check_eq TallyGame [$ns.getportname]
$ns.beginclients 2
$ns.setclientguid 1 0f8fad5b-d9cb-469f-a165-70867728950e
$ns.endclients
check_eq 2 [$ns.getnumclients]
check_eq 0f8fad5b-d9cb-469f-a165-70867728950e [$ns.getclientguidat 1]
check_eq invalid [$ns.getclientstatusat 0]
check_eq invalid [$ns.getclientstatusat 7]
check_eq false [$ns.isstarted]
$ns.beginclients -1
check_eq 2 [$ns.getnumclients]

set nc [new znetclient /sys/servers/netclient]
$nc.setclientguid 7c9e6679-7425-40de-944b-e07fc1f90ae7
$nc.setserverhostname 127.0.0.1
$nc.setserverportname TallyGame
check_eq 7c9e6679-7425-40de-944b-e07fc1f90ae7 [$nc.getclientguid]
check_eq 127.0.0.1 [$nc.getserverhostname]
check_eq TallyGame [$nc.getserverportname]
check_eq invalid [$nc.getclientstatus]
check_eq false [$nc.isopen]

set h [new zhttpserver /net/web]
check_eq false [$h.isconnected]
$h.disconnect
