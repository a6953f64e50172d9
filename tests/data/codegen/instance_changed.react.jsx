<div className="badge">
  <p className="label">Sale</p>
</div>
