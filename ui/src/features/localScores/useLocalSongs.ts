// The local scores as songs, read again whenever a window says they changed.
import { useCallback, useEffect, useState } from 'react';

import { listen } from '../../bridge';
import type { Song } from '../../core/song';
import { localSongs, LOCAL_SONGS_CHANGED } from '../../lib/localIndex';

export function useLocalSongs(): { songs: Song[]; reload: () => void } {
  const [songs, setSongs] = useState<Song[]>(() => localSongs());
  const reload = useCallback(() => setSongs(localSongs()), []);
  useEffect(() => listen(LOCAL_SONGS_CHANGED, reload), [reload]);
  return { songs, reload };
}
