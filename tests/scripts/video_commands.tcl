# The video and capture servers by their script names, as the application's
# scripts use them: opening, a film that cannot be played, scaling, and the
# capture's settings.
source proj:tests/scripts/lib/check.tcl

set video [new zdshowserver /sys/servers/video]
check_eq {zdshowserver zvideoserver zroot zobject} [$video.getclasses]
check_eq false [$video.isopen]
check_eq true [$video.open]
check_eq true [$video.isopen]
check_eq false [$video.open] "open twice"
check_eq false [$video.playfile "proj:tests/scripts/video_commands.tcl"] "a script is no film"
check_eq false [$video.isplaying]
check_eq false [$video.getenablescaling]
$video.setenablescaling true
check_eq true [$video.getenablescaling]
$video.stop
$video.close
check_eq false [$video.isopen]
delete $video

set cap [new zcaptureserver /sys/servers/capture]
check_eq "temp:" [$cap.getbasedirectory]
$cap.setbasedirectory "user:Jovar/capture"
check_eq "user:Jovar/capture" [$cap.getbasedirectory]
check_eq 0.04 [$cap.getframetime]
$cap.setframetime 0.5
check_eq 0.5 [$cap.getframetime]
$cap.setframetime -1
check_eq 0.5 [$cap.getframetime] "a negative frame time is refused"
check_eq false [$cap.iscapturing]
$cap.stop
delete $cap
