#!/bin/sh
# The news questionnaire for Magicka, Talisman and Envy. The host runs it as
#   corvanto-news.sh NODE [SOCKET]
# on the caller's terminal (Magicka: Stdio = true).
node=$1
# Where the host writes the drop files of node $node (Envy: <tmp_path>/$node).
drop=/srv/bbs/magicka/node$node
# Where the bulletins go, and where the host shows .ans files from.
news=/srv/bbs/magicka/ansis
# The caller's character set on the door's side. Magicka (Codepage = CP437)
# turns the screen and the keys into the caller's set itself: cp437. Envy
# passes the bytes as they are: auto (the terminal is asked).
charset=cp437
/usr/bin/corvanto-post --dropfile "$drop" --textfiles "$news/" --charset "$charset" 5
status=$?
# These hosts look for lower-case names; the door writes NEWS.ANS and
# NEWS.ASC, and replaces each where a link points.
for name in NEWS.ANS NEWS.ASC; do
  lower=$(echo "$name" | tr 'A-Z' 'a-z')
  if [ -e "$news/$name" ] && [ ! -e "$news/$lower" ] && [ ! -L "$news/$lower" ]; then
    ln -s "$name" "$news/$lower"
  fi
done
exit $status
