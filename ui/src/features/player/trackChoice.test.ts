import { describe, expect, it } from 'vitest';
import type { ScoreTrack } from '../../bridge';
import { playingTracks, soloTrack, toggleTrack } from './trackChoice';

function track(index: number, playsByDefault = true): ScoreTrack {
  return {
    index,
    track: index,
    channel: playsByDefault ? index + 1 : 10,
    name: '',
    program: 0,
    notes: 4,
    low: 60,
    high: 72,
    percussion: !playsByDefault,
    playsByDefault,
  };
}

// Piano, strings and drums: the drums are off by default.
const TRACKS = [track(0), track(1), track(2, false)];

describe('track choice', () => {
  it.each([
    ['the default leaves the drums out', null, [0, 1]],
    ['a stored choice plays as stored', [1, 2], [1, 2]],
    ['indexes the score no longer has are left out', [1, 7], [1]],
  ])('%s', (_, choice, playing) => {
    expect([...playingTracks(TRACKS, choice)].sort()).toEqual(playing);
  });

  it.each([
    ['muting a track stores the rest', null, 1, [0]],
    ['unmuting the drums stores them with the rest', null, 2, [0, 1, 2]],
    ['a choice back at the default is stored as the default', [0], 1, null],
    ['the last playing track stays on', [0], 0, [0]],
  ])('a click: %s', (_, choice, index, next) => {
    expect(toggleTrack(TRACKS, choice, index)).toEqual(next);
  });

  it.each([
    ['plays one track alone', null, 2, [2]],
    ['on the track playing alone brings back the default', [2], 2, null],
    ['moves the solo to another track', [2], 0, [0]],
  ])('a modifier click %s', (_, choice, index, next) => {
    expect(soloTrack(TRACKS, choice, index)).toEqual(next);
  });
});
