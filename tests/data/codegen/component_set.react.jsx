<div className="button">
  <div className="size-small-state-default">
    <p className="label">Buy</p>
  </div>
  <div className="size-large-state-hover"></div>
</div>
