// The selected song's panel: score view, preview and performance controls. Its preview and
// performance end when the song changes or the panel closes.
import { useEffect, useMemo, useRef, useState } from 'react';
import type { LostNote } from '../../bridge';
import { pageAudio } from '../../audio/pageAudio';
import { listen } from '../../bridge';
import { onPageKey } from '../../lib/pageKeys';
import { useStore } from '../../lib/store';
import type { Song } from '../../core/song';
import { LOCAL_SONGS_CHANGED } from '../../lib/localIndex';
import { followPerformance, performanceStore, stopPerformance } from './performance/performance';
import { frameRateStore } from './performance/frameRate';
import { bassSent, effectiveSpeed, prefsVersion, readPrefs } from '../../lib/songPrefs';
import { clearLocalNotes } from '../../lib/notesCache';
import { previewPosition, previewStore, resetCursor, seekPreview, stopPreview, togglePause } from './previewController';
import { computeRange } from '../../core/range';
import { ScoreView } from './scoreView/ScoreView';
import { AskDialogs } from './AskDialogs';
import { dismissAsk } from './asks';
import { changeSetting } from './changeSetting';
import { PerformanceControls } from './PerformanceControls';
import { performanceSeconds, type PerformanceClock } from './performancePosition';
import { PreviewControls, startPreviewOf } from './PreviewControls';
import { usePrediction, useScoreTracks, useSuggestions } from './scoreAnswers';
import { TrackPicker } from './TrackPicker';

/** The score view marks a note lost when the game misses it at least this often. */
const LOST_MARK_CHANCE = 0.5;
const NONE_LOST: readonly LostNote[] = [];

function isTextEntry(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable || target instanceof HTMLTextAreaElement) return true;
  return (
    target instanceof HTMLInputElement &&
    !['button', 'checkbox', 'radio', 'range', 'submit', 'reset', 'file'].includes(target.type)
  );
}

export interface SongWorkbenchProps {
  song: Song;
  /** A performance reported the song's new use count. */
  onUseCount: (songId: string, useCount: number) => void;
}

export function SongWorkbench({ song, onUseCount }: SongWorkbenchProps) {
  useStore(prefsVersion);
  const prefs = readPrefs(song.songId);
  const preview = useStore(previewStore);
  const performance = useStore(performanceStore);
  const [picking, setPicking] = useState(false);
  const [reloadKey, setReloadKey] = useState(0);
  const [, setClockTick] = useState(0);
  const clockRef = useRef<PerformanceClock | null>(null);
  const songRef = useRef(song);
  songRef.current = song;
  const range = computeRange(prefs.inPoint, prefs.outPoint, song.durationMs, song.bpm);
  const frameRate = useStore(frameRateStore);
  const settings = { prefs, speed: effectiveSpeed(prefs, song.bpm), frameRate };
  const tracks = useScoreTracks(song, reloadKey);
  const suggestions = useSuggestions(song, settings, reloadKey);
  const prediction = usePrediction(song, settings, reloadKey);
  const lost = useMemo(
    () =>
      prediction.status === 'ready'
        ? prediction.value.lostNotes.filter((note) => note.chance >= LOST_MARK_CHANCE)
        : NONE_LOST,
    [prediction],
  );

  useEffect(() => {
    resetCursor();
    setPicking(false);
    return () => {
      stopPreview();
      stopPerformance();
      dismissAsk();
    };
  }, [song.songId]);

  useEffect(() => {
    // Decoded ahead, so the first preview sounds right after its click.
    pageAudio.load('harmonica').catch(() => undefined);
    const stopFollowing = followPerformance((status) => {
      const performed = performanceStore.get().performing ?? performanceStore.get().starting;
      if (performed !== songRef.current.songId) return;
      const speed = clockRef.current?.speed ?? effectiveSpeed(readPrefs(songRef.current.songId), songRef.current.bpm);
      clockRef.current = {
        phase: status.phase,
        elapsedSec: (status.elapsed_ms ?? 0) / 1000,
        atMs: window.performance.now(),
        speed,
      };
      setClockTick((tick) => tick + 1);
    });
    const stopSpeed = listen<{ speed?: unknown }>('harmonica-speed', ({ payload }) => {
      const clock = clockRef.current;
      if (!clock || typeof payload?.speed !== 'number') return;
      const now = window.performance.now();
      clockRef.current = {
        ...clock,
        elapsedSec: performanceSeconds(clock, now, null) ?? clock.elapsedSec,
        atMs: now,
        speed: payload.speed,
      };
    });
    // A saved local score must not be previewed or drawn in its old version.
    const localChanged = () => {
      clearLocalNotes();
      setReloadKey((key) => key + 1);
    };
    const stopLocal = listen(LOCAL_SONGS_CHANGED, localChanged);
    return () => {
      stopFollowing();
      stopSpeed();
      stopLocal();
    };
  }, []);

  useEffect(
    () =>
      onPageKey((event) => {
        if (event.code !== 'Space' && event.key !== ' ') return;
        if (event.ctrlKey || event.metaKey || event.altKey || event.isComposing || isTextEntry(event.target)) return;
        event.preventDefault();
        if (event.repeat) return;
        if (previewStore.get().songId) togglePause();
        else if (performanceStore.get().starting === null) startPreviewOf(songRef.current);
      }),
    [],
  );

  const performed = performance.performing === song.songId;
  const previewing = preview.songId === song.songId && !preview.loading;
  const position = () => {
    if (preview.songId === song.songId) return previewPosition(song.songId);
    return performanceSeconds(clockRef.current, window.performance.now(), range.active ? range.inPoint : null);
  };
  const performanceMoving = performed && clockRef.current?.phase === 'playing';

  return (
    <div className="flex flex-col gap-4">
      <ScoreView
        songId={song.songId}
        durationMs={song.durationMs}
        bpm={song.bpm}
        transpose={prefs.transpose}
        octaveFold={prefs.octaveFold}
        melodyExtract={prefs.melodyExtract}
        bass={bassSent(prefs)}
        tracks={prefs.tracks}
        lost={lost}
        range={range}
        reloadKey={reloadKey}
        position={position}
        moving={(previewing && !preview.paused) || performanceMoving}
        onSeek={seekPreview}
        picking={picking}
        onPick={(pitch) => {
          setPicking(false);
          if (pitch !== null) changeSetting(song, { bassFilterBelow: pitch, bassFilterEnabled: true });
        }}
      />
      <PreviewControls song={song} prefs={prefs} />
      <TrackPicker
        answer={tracks}
        choice={prefs.tracks}
        onChoose={(choice) => changeSetting(song, { tracks: choice })}
      />
      <PerformanceControls
        song={song}
        prefs={prefs}
        suggestions={suggestions}
        prediction={prediction}
        onPickBass={() => setPicking(true)}
        onUseCount={onUseCount}
      />
      <AskDialogs />
    </div>
  );
}
