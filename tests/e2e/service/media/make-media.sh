#!/bin/sh
# Makes the media files of the playback cases: one second of ffmpeg's own test picture and a
# 440 Hz tone, 96x64 at 15 frames a second, in each format a workspace's shared files come in.
# Run once with Debian's ffmpeg; the files are kept in the tree (80 KB in all).
set -eu
cd "$(dirname "$0")"
V="-f lavfi -i testsrc2=size=96x64:rate=15:duration=1"
A="-f lavfi -i sine=frequency=440:duration=1:sample_rate=48000"
H264="-c:v libx264 -profile:v baseline -pix_fmt yuv420p -c:a aac -b:a 32k"
# shellcheck disable=SC2086
{
    ffmpeg -y -loglevel error $V $A $H264 -movflags +faststart -shortest h264-aac.mp4
    ffmpeg -y -loglevel error $V $A $H264 -f mov -shortest h264-aac.mov
    ffmpeg -y -loglevel error $V $A -c:v libvpx -b:v 100k -c:a libvorbis -shortest vp8-vorbis.webm
    ffmpeg -y -loglevel error $V $A -c:v libvpx-vp9 -b:v 100k -c:a libopus -b:a 32k -shortest \
        vp9-opus.webm
    ffmpeg -y -loglevel error $A -c:a aac -b:a 32k aac.m4a
    ffmpeg -y -loglevel error $A -c:a libmp3lame -b:a 32k sound.mp3
    ffmpeg -y -loglevel error $A -c:a libvorbis -q:a 0 vorbis.ogg
    ffmpeg -y -loglevel error $A -c:a libopus -b:a 24k opus.ogg
}
