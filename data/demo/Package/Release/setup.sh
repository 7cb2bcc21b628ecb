#!/bin/sh
# Installs the unpacked product: Runtime/ is copied into the folder given
# as the first argument (default: $HOME/velmor-sales).
set -e
target="${1:-$HOME/velmor-sales}"
mkdir -p -- "$target"
cp -R Runtime/. "$target"/
echo "已安装到 $target"
