// The top of the home page: one card per map with its picture and today's password.
import { useEffect, useState } from 'react';

import { loadMapPictures, type PictureMap } from './mapPictures';
import { loadPasswords, type PasswordResult } from './passwords';

const PLACEHOLDERS = 6;
const GRID = 'grid grid-cols-3 gap-3';

function PasswordCard({ name, password, picture }: { name: string; password: string; picture?: string }) {
  return (
    <div
      className="relative h-28 overflow-hidden rounded-xl bg-gradient-to-br from-slate-700 to-slate-950"
      data-map={name}
    >
      {picture && <img src={picture} alt="" className="absolute inset-0 size-full object-cover" />}
      <div className="absolute inset-0 flex flex-col items-end justify-end p-3 text-right font-bold text-[#ffa600] [text-shadow:0_2px_6px_rgba(0,0,0,0.85)]">
        <span className="text-base">{name}</span>
        <span className="text-2xl tracking-wider">{password}</span>
      </div>
    </div>
  );
}

export function PasswordCards() {
  const [result, setResult] = useState<PasswordResult | null>(null);
  const [pictures, setPictures] = useState<PictureMap>({});

  useEffect(() => {
    let live = true;
    void loadPasswords().then((next) => live && setResult(next));
    void loadMapPictures().then((next) => live && setPictures(next));
    return () => {
      live = false;
    };
  }, []);

  if (result === null) {
    return (
      <div className={GRID} aria-busy="true">
        {Array.from({ length: PLACEHOLDERS }, (_, index) => (
          <div key={index} className="h-28 animate-pulse rounded-xl bg-sunken" />
        ))}
      </div>
    );
  }
  if (result.passwords.length === 0) {
    return result.failed ? <p className="text-sm text-danger">每日密码加载失败</p> : null;
  }
  return (
    <div className={GRID}>
      {result.passwords.map((entry, index) => (
        <PasswordCard key={`${entry.m}:${index}`} name={entry.n} password={entry.s} picture={pictures[entry.n]} />
      ))}
    </div>
  );
}
