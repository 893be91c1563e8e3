#!/usr/bin/env bash
# Writes an invented item DB in a code page, with its first record in line 4, and that line
# as it reads after the Price is changed to 777.
#
# Usage: codepage_items.sh 949|1251 ITEMS_TXT EDITED_LINE_FILE
set -euo pipefail

case $1 in
949) # 수행_증명서 / 수행, and a comment 아이템
    comment='// \xbe\xc6\xc0\xcc\xc5\xdb'
    record='30001,\xbc\xf6\xc7\xe0_\xc1\xf5\xb8\xed\xbc\xad,\xbc\xf6\xc7\xe0,0,PRICE,20,7,,,,,,7,2,,,,,,{ \xc7,\xff; }'
    ;;
1251) # Меч_героя / Меч, and a comment Предметы
    comment='// \xcf\xf0\xe5\xe4\xec\xe5\xf2\xfb'
    record='30001,\xcc\xe5\xf7_\xe3\xe5\xf0\xee\xff,\xcc\xe5\xf7,4,PRICE,750,80,120,,1,2,16514,0,2,2,3,10,1,1,{ bonus bStr,2; }'
    ;;
*)
    echo "codepage_items.sh: no item DB for code page $1" >&2
    exit 2
    ;;
esac
printf "$comment\r\n// ID,NAME,JNAME,Type,Price\r\n// invented for the test\r\n${record/PRICE/1500}\r\n$comment\r\n" >"$2"
printf "${record/PRICE/777}" >"$3"
